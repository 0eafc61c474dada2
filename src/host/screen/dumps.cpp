/*
 * Turns the state of a machine into files and buffers: the composed screen as PNG, RGB or palette
 * indices, the text screen as UTF-8, the graphics as a PGM of colour indices, and the rest as
 * JSON. DumpWriter writes four of these under one base name and keeps its composer, converter and
 * last PNG between calls. The JSON has two writers, screenJson through the library and
 * screenJsonText by hand. They must keep the same fields, order and layout, because screenJsonText
 * switches to the first when an extra field replaces one of the machine's own.
 */
#include "host/screen/dumps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/screen/screen_png.h"
#include "host/support/host_error.h"
#include "host/support/replace_file.h"
#include "platform/pc98_charset.h"
#include "platform/sjis.h"

namespace yomitas::host {
namespace {

using platform::TextVram;

// Stands in the text for each cell that has no glyph or no Unicode form.
constexpr char32_t kNoGlyph = U'\uFFFD';

// Fills from the right, so short values get leading zeros and digits beyond the count are dropped:
// 0x4F with 4 digits gives "004F".
std::string hexDigits(unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kHex[value & 0x0F];
    value >>= 4;
  }
  return out;
}

// The JIS code of the double-width character whose left cell holds `word`.
uint16_t jisOfCell(uint16_t word) {
  // The low byte holds the first JIS byte less 0x20 and the high byte the second one. The word
  // 0x2110 gives 0x10 + 0x20 = 0x30 and 0x21, so JIS 0x3021. The 0x7F mask drops the top bit of
  // the word.
  return static_cast<uint16_t>((((word & 0xFF) + 0x20) & 0xFF) << 8 | ((word >> 8) & 0x7F));
}

// Both tests must pass: the code needs a Unicode form and the character generator needs a glyph
// for it. Otherwise the text would name a character that the generator does not hold.
void appendOneByte(std::string& line, const platform::CharacterGenerator& cg, uint8_t code) {
  const char32_t unicode = platform::pc98OneByteUnicode(code);
  appendUtf8(line, unicode != 0 && cg.hasHalfWidth(code) ? unicode : kNoGlyph);
}

// The glyph is looked up by JIS code, but the converter takes the two Shift JIS bytes. A missing
// glyph and a failed conversion both end in kNoGlyph.
void appendDoubleWidth(std::string& line, const platform::CharacterGenerator& cg,
                       ShiftJisConverter& converter, uint16_t jis) {
  if (cg.hasFullWidth(jis)) {
    const uint16_t sjis = platform::jisToSjis(jis);
    if (const auto utf8 =
            converter.utf8For(static_cast<uint8_t>(sjis >> 8), static_cast<uint8_t>(sjis & 0xFF))) {
      line += *utf8;
      return;
    }
  }
  appendUtf8(line, kNoGlyph);
}

// A double-width character takes two cells and adds one character, so a line can hold fewer
// characters than the row has columns.
std::string rowText(const platform::Machine& machine, ShiftJisConverter& converter, int row) {
  const TextVram& text = machine.textVram();
  const auto& cg = machine.characterGenerator();
  std::string line;
  for (int column = 0; column < TextVram::kColumns; ++column) {
    const uint16_t word = text.charWord(row * TextVram::kColumns + column);
    // With the top bit left aside, a zero high byte marks a one-byte code in the low byte.
    if ((word & 0x7F00) == 0) {
      appendOneByte(line, cg, static_cast<uint8_t>(word & 0xFF));
    } else if (word & platform::kRightHalfBit) {
      appendUtf8(line, kNoGlyph);  // a right half without its left half
    } else {
      appendDoubleWidth(line, cg, converter, jisOfCell(word));
      const int next = row * TextVram::kColumns + column + 1;
      // The right cell is skipped only if it is the exact partner of this one; any other word is
      // read as a cell of its own. The column test comes first, so the last column never looks
      // into the next row or past the end of the text.
      if (column + 1 < TextVram::kColumns &&
          text.charWord(next) == (word | platform::kRightHalfBit)) {
        ++column;  // one character for its two cells
      }
    }
  }
  return line;
}

// Fills `image` with its rectangle of the composite, from the left and top given. The composite
// has at most FrameComposer::kSources colours, so a palette always holds them.
void composeSourcePng(const FrameComposer& composer, const platform::Machine& machine,
                      PaletteImage& image, int left, int top) {
  // The rows hold indices into these colours, so one set is taken for the whole image and handed
  // over with each row.
  const FrameComposer::SourceColours colours = FrameComposer::sourceColours(machine);
  const int width = image.width();
  const int height = image.height();
  composer.composeSourceRows(
      machine, FrameComposer::Phase{true, false},
      [&](int, FrameComposer::SourceRow row) {
        // The row is cut at `left` although Area already names the rectangle, so positions in the
        // row count from the screen's left edge. The rectangle must lie inside the frame, because
        // subspan does not check its bounds.
        image.addSourceRow(
            row.subspan(static_cast<std::size_t>(left), static_cast<std::size_t>(width)), colours);
      },
      FrameComposer::Area{top, height, left, width});
}

}  // namespace

// Uses the same Phase as composeSourcePng, so the pixels and the PNG show the screen in the same
// phase.
std::vector<uint32_t> compositePixels(const platform::Machine& machine) {
  std::vector<uint32_t> frame(FrameComposer::kPixels);
  FrameComposer().compose(machine, FrameComposer::Frame(frame.data(), frame.size()),
                          FrameComposer::Phase{true, false});
  return frame;
}

std::string compositePng(const platform::Machine& machine, int left, int top, int width,
                         int height) {
  PaletteImage image(width, height);
  composeSourcePng(FrameComposer(), machine, image, left, top);
  return image.png();
}

CompositeIndices compositeIndices(const platform::Machine& machine, int left, int top, int width,
                                  int height) {
  PaletteImage image(width, height);
  composeSourcePng(FrameComposer(), machine, image, left, top);
  // The palette is copied because `image` ends with this call. The indices follow below, row after
  // row without padding: pixel (x, y) is at y * width + x.
  CompositeIndices composite{width, height, {}, {image.colours().begin(), image.colours().end()}};
  composite.indices.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::span<const uint8_t> row = image.indexRow(y);
    composite.indices.insert(composite.indices.end(), row.begin(), row.end());
  }
  return composite;
}

std::vector<uint8_t> compositeRgb(const platform::Machine& machine) {
  const std::vector<uint32_t> frame = compositePixels(machine);
  std::vector<uint8_t> rgb(frame.size() * 3);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    // A pixel is 0xRRGGBB with the top byte ignored: 0x123456 becomes the bytes 0x12, 0x34, 0x56.
    rgb[3 * i] = static_cast<uint8_t>(frame[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(frame[i]);
  }
  return rgb;
}

// Goes by lineCount(), while the JSON dump lists all TextVram::kRows rows.
std::string screenText(const platform::Machine& machine, ShiftJisConverter& converter) {
  std::string out;
  for (int row = 0; row < machine.textVram().lineCount(); ++row) {
    out += rowText(machine, converter, row);
    out += '\n';
  }
  return out;
}

// Collects the pieces of the overload below into one buffer, for callers that want the whole file
// in memory.
std::vector<uint8_t> indexPgm(const platform::Machine& machine) {
  std::vector<uint8_t> out;
  indexPgm(machine, [&out](std::span<const uint8_t> piece) {
    out.insert(out.end(), piece.begin(), piece.end());
  });
  return out;
}

void indexPgm(const platform::Machine& machine,
              const std::function<void(std::span<const uint8_t>)>& take,
              const FrameComposer& composer) {
  // The 15 is the PGM's highest value, so each pixel is one byte holding a colour index and not a
  // brightness.
  static constexpr std::string_view kHeader = "P5\n640 400\n15\n";
  take(std::span(reinterpret_cast<const uint8_t*>(kHeader.data()), kHeader.size()));
  // Forty rows at a time: the file's 256,000 pixels never need memory of their own.
  constexpr int kPieceRows = 40;
  // The piece size must divide the height evenly, as 400 / 40 = 10 does, or the last call would
  // ask for rows below the screen. The buffer is filled again for each piece, so `take` must use
  // or copy the bytes before it returns.
  std::array<uint8_t, std::size_t{kPieceRows} * FrameComposer::kWidth> pixels;
  for (int first = 0; first < FrameComposer::kHeight; first += kPieceRows) {
    composer.indexRows(machine.graphicsVram(), first, kPieceRows, pixels.data());
    take(pixels);
  }
}

// The ordered type keeps members as inserted, so the order here is the order in the file. A change
// to a field here must also be made in screenJsonText and its kKeys.
nlohmann::ordered_json screenJson(const platform::Machine& machine) {
  const TextVram& text = machine.textVram();
  const auto& graphics = machine.graphicsVram();
  nlohmann::ordered_json cells = nlohmann::ordered_json::array();
  nlohmann::ordered_json attributes = nlohmann::ordered_json::array();
  for (int row = 0; row < TextVram::kRows; ++row) {
    std::string cell_row;
    std::string attribute_row;
    for (int column = 0; column < TextVram::kColumns; ++column) {
      const int cell = row * TextVram::kColumns + column;
      cell_row += hexDigits(text.charWord(cell), 4);
      // Only the low byte of the attribute word is dumped, as two digits.
      attribute_row += hexDigits(text.attrWord(cell) & 0xFFu, 2);
    }
    cells.push_back(cell_row);
    attributes.push_back(attribute_row);
  }
  nlohmann::ordered_json palette = nlohmann::ordered_json::array();
  for (const auto& entry : graphics.palette()) {
    // Three plain numbers make a JSON array; the beeps below become objects because each of their
    // inner lists is a name and a value.
    palette.push_back({entry.red, entry.green, entry.blue});
  }
  nlohmann::ordered_json beeps = nlohmann::ordered_json::array();
  for (const auto& beep : machine.buzzer().beeps()) {
    beeps.push_back({{"atMs", beep.at_ms}, {"ms", beep.ms}});
  }
  if (const auto beep = machine.buzzer().soundingBeep()) {
    beeps.push_back({{"atMs", beep->at_ms}, {"ms", beep->ms}, {"sounding", true}});
  }
  // The offset counts two for each cell. With 80 columns, offset 170 is cell 85, which is row 2,
  // column 6, both counted from 1.
  const int cursor_cell = text.cursorOffset() / 2;
  return {
      {"lines", text.lineCount()},
      {"functionKeyLine", text.functionKeyLineShown()},
      {"cursor",
       {{"row", cursor_cell / TextVram::kColumns + 1},
        {"col", cursor_cell % TextVram::kColumns + 1},
        {"visible", text.cursorVisible()}}},
      {"display",
       {{"on", graphics.displayOn()},
        {"page", graphics.displayPage()},
        {"accessPage", graphics.accessPage()},
        {"colours16", graphics.colours16()}}},
      {"palette", palette},
      {"cells", cells},
      {"attributes", attributes},
      {"beeps", beeps},
      {"printedBytes", machine.printer().bytesSent()},
      {"clockMs", machine.clock().nowMs()},
  };
}

namespace {

// The text of a JSON value as nlohmann's dump(1) writes it, moved one level in: every line after
// its first one space further (a JSON string never holds a line break of its own).
std::string indentedOnce(const nlohmann::ordered_json& value) {
  // An object with one member dumps as three lines. The member moves from one space to two and the
  // closing brace from none to one, which is where they belong inside the outer object.
  std::string text = value.dump(1);
  std::string out;
  out.reserve(text.size() + 64);
  for (const char c : text) {
    out += c;
    if (c == '\n') {
      out += ' ';
    }
  }
  return out;
}

// JSON text laid out as the library's dump(1) lays it out: each member and element on a line of
// its own, one space deeper a level, an empty object or array as "{}" or "[]". Values are
// appended to out() by the caller after key() or item().
class PrettyJson {
 public:
  explicit PrettyJson(std::string& out) : out_(out) {}

  // Writes no line break or indent of its own: for a nested value, key() or item() has to come
  // first.
  void begin(char bracket) {
    out_ += bracket;
    empty_.push_back(true);
  }
  // An empty level closes on the same line. Otherwise the bracket goes on a new line at the depth
  // of the enclosing level, hence the size less one.
  void end(char bracket) {
    if (!empty_.back()) {
      out_ += '\n';
      out_.append(empty_.size() - 1, ' ');
    }
    empty_.pop_back();
    out_ += bracket;
  }
  // A member of the object open now; quoted is the name with its quotes and escapes.
  void quotedKey(std::string_view quoted) {
    next();
    out_ += quoted;
    out_ += ": ";
  }
  // The name is not escaped here, so it must hold no quotes, backslashes or control characters;
  // other names go through quotedKey.
  void key(std::string_view name) { quotedKey("\"" + std::string(name) + "\""); }
  // An element of the array open now.
  void item() { next(); }
  std::string& out() { return out_; }

 private:
  // The first entry of a level gets only a line break, later ones a comma before it. A level must
  // be open, since back() on an empty vector is undefined.
  void next() {
    out_ += empty_.back() ? "\n" : ",\n";
    empty_.back() = false;
    out_.append(empty_.size(), ' ');
  }

  // A reference to the caller's string, which must outlive this object. Text the caller adds
  // directly lands in the same place as text added through out().
  std::string& out_;
  std::vector<bool> empty_;  // for each open object or array, whether it has nothing yet
};

const char* boolText(bool value) {
  return value ? "true" : "false";
}

// Writes "cursor" and then "display", with members in the order screenJson gives them.
void appendCursorAndDisplay(PrettyJson& json, const platform::Machine& machine) {
  const TextVram& text = machine.textVram();
  const auto& graphics = machine.graphicsVram();
  const int cursor_cell = text.cursorOffset() / 2;
  json.key("cursor");
  json.begin('{');
  json.key("row");
  json.out() += std::to_string(cursor_cell / TextVram::kColumns + 1);
  json.key("col");
  json.out() += std::to_string(cursor_cell % TextVram::kColumns + 1);
  json.key("visible");
  json.out() += boolText(text.cursorVisible());
  json.end('}');
  json.key("display");
  json.begin('{');
  json.key("on");
  json.out() += boolText(graphics.displayOn());
  json.key("page");
  json.out() += std::to_string(graphics.displayPage());
  json.key("accessPage");
  json.out() += std::to_string(graphics.accessPage());
  json.key("colours16");
  json.out() += boolText(graphics.colours16());
  json.end('}');
}

void appendPalette(PrettyJson& json, const platform::GraphicsVram& graphics) {
  json.key("palette");
  json.begin('[');
  for (const auto& entry : graphics.palette()) {
    json.item();
    json.begin('[');
    // Each colour is an array of its own in the order red, green, blue, with one level on each
    // line.
    for (const unsigned level : {entry.red, entry.green, entry.blue}) {
      json.item();
      json.out() += std::to_string(level);
    }
    json.end(']');
  }
  json.end(']');
}

// "cells" and "attributes": a string of hexadecimal digits for each text row, 4 a cell for the
// character word and 2 for the attribute.
void appendTextRows(PrettyJson& json, const TextVram& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The pass for characters comes first, which puts "cells" before "attributes" as in screenJson.
  for (const bool characters : {true, false}) {
    json.key(characters ? "cells" : "attributes");
    json.begin('[');
    for (int row = 0; row < TextVram::kRows; ++row) {
      json.item();
      std::string& out = json.out();
      out += '"';
      for (int cell = row * TextVram::kColumns; cell < (row + 1) * TextVram::kColumns; ++cell) {
        const unsigned word = characters ? text.charWord(cell) : text.attrWord(cell) & 0xFFu;
        // The highest digit goes first: a character word starts at shift 12 and an attribute at 4,
        // so 0x2110 is written as 2110 and 0x00E1 as E1.
        for (int shift = characters ? 12 : 4; shift >= 0; shift -= 4) {
          out += kHex[(word >> shift) & 0x0F];
        }
      }
      out += '"';
    }
    json.end(']');
  }
}

// With no beep finished or sounding, nothing is added between the brackets and the value is "[]".
void appendBeeps(PrettyJson& json, const platform::Machine& machine) {
  json.key("beeps");
  json.begin('[');
  for (const auto& beep : machine.buzzer().beeps()) {
    json.item();
    json.begin('{');
    json.key("atMs");
    json.out() += std::to_string(beep.at_ms);
    json.key("ms");
    json.out() += std::to_string(beep.ms);
    json.end('}');
  }
  // A beep still sounding is listed last, as far as it has sounded, and marked so.
  if (const auto beep = machine.buzzer().soundingBeep()) {
    json.item();
    json.begin('{');
    json.key("atMs");
    json.out() += std::to_string(beep->at_ms);
    json.key("ms");
    json.out() += std::to_string(beep->ms);
    json.key("sounding");
    json.out() += "true";
    json.end('}');
  }
  json.end(']');
}

}  // namespace

std::string screenJsonText(const platform::Machine& machine, const nlohmann::ordered_json& extra) {
  // Has to name every field written below. A name missing here would appear twice in the object
  // when extra holds it too, instead of being replaced.
  static constexpr std::array<std::string_view, 10> kKeys = {
      "lines", "functionKeyLine", "cursor", "display",      "palette",
      "cells", "attributes",      "beeps",  "printedBytes", "clockMs"};
  // One clash is enough to send the whole dump through the library, with all of extra applied.
  for (const auto& [key, value] : extra.items()) {
    if (std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end()) {
      // A field of the machine's own replaced in place: as the library writes it.
      nlohmann::ordered_json json = screenJson(machine);
      // Assigning to an existing name keeps its position; a new name is added at the end, just
      // where the code below puts the extra fields.
      for (const auto& [replaced, by] : extra.items()) {
        json[replaced] = by;
      }
      return json.dump(1) + "\n";
    }
  }
  std::string out;
  out.reserve(std::size_t{24} * 1024);
  PrettyJson json(out);
  json.begin('{');
  // From here the text is added both straight to `out` and through `json`, so each value must
  // directly follow its key.
  json.key("lines");
  out += std::to_string(machine.textVram().lineCount());
  json.key("functionKeyLine");
  out += boolText(machine.textVram().functionKeyLineShown());
  appendCursorAndDisplay(json, machine);
  appendPalette(json, machine.graphicsVram());
  appendTextRows(json, machine.textVram());
  appendBeeps(json, machine);
  json.key("printedBytes");
  out += std::to_string(machine.printer().bytesSent());
  json.key("clockMs");
  out += std::to_string(machine.clock().nowMs());
  for (const auto& [key, value] : extra.items()) {
    // dump() on the name supplies the quotes and escapes that key() would not.
    json.quotedKey(nlohmann::ordered_json(key).dump());
    out += indentedOnce(value);
  }
  json.end('}');
  out += '\n';
  return out;
}

DumpWriter::DumpWriter(std::filesystem::path directory) : directory_(std::move(directory)) {
  std::error_code error;
  // A directory that already exists is no error, so one folder can be used again.
  std::filesystem::create_directories(directory_, error);
  if (error) {
    throw HostError("cannot create --out " + directory_.string() + ": " + error.message());
  }
  // Checked when the writer is made, so an unusable folder is reported before the first dump.
  if (!std::filesystem::is_directory(directory_) || access(directory_.c_str(), W_OK) != 0) {
    throw HostError(
        "cannot write to --out " + directory_.string() + ": " +
        (std::filesystem::is_directory(directory_) ? std::strerror(errno) : "not a directory"));
  }
}

// The files are written one after the other. If one of them throws, those before it stay in place
// and those after it are not written.
void DumpWriter::write(const platform::Machine& machine, std::string_view name,
                       const nlohmann::ordered_json& extra) {
  const std::string base(name);
  writeFile(directory_ / (base + ".png"), screenPng(machine));
  writeFile(directory_ / (base + ".txt"), screenText(machine, converter_));
  // The index picture is passed on piece by piece, with each piece viewed as char and not copied
  // here.
  replaceFile(directory_ / (base + ".idx.pgm"), [this, &machine](const WritePiece& write) {
    indexPgm(
        machine,
        [&write](std::span<const uint8_t> piece) {
          write(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
        },
        composer_);
  });
  writeFile(directory_ / (base + ".json"), screenJsonText(machine, extra));
}

// Keeps the last PNG and the image it was made from, so an unchanged screen is composed again but
// not encoded again. The reference returned holds only until the next call, which may replace the
// text.
const std::string& DumpWriter::screenPng(const platform::Machine& machine) {
  image_.clear();
  composeSourcePng(composer_, machine, image_, 0, 0);
  // The empty test covers the first call, when there is no earlier image to compare with.
  if (png_.empty() || !(image_ == encoded_image_)) {
    png_ = image_.png();
    // Swapped only after png() has succeeded, so encoded_image_ and png_ always belong together.
    // The old image becomes the work buffer, and the next call clears it.
    std::swap(image_, encoded_image_);
  }
  return png_;
}

// A new file renamed into place: a link in --out is replaced, never written through.
void DumpWriter::writeFile(const std::filesystem::path& path, std::string_view bytes) const {
  replaceFile(path, bytes);
}

}  // namespace yomitas::host
