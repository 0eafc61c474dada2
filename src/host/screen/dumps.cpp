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

constexpr char32_t kNoGlyph = U'\uFFFD';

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
  return static_cast<uint16_t>((((word & 0xFF) + 0x20) & 0xFF) << 8 | ((word >> 8) & 0x7F));
}

void appendOneByte(std::string& line, const platform::CharacterGenerator& cg, uint8_t code) {
  const char32_t unicode = platform::pc98OneByteUnicode(code);
  appendUtf8(line, unicode != 0 && cg.hasHalfWidth(code) ? unicode : kNoGlyph);
}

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

std::string rowText(const platform::Machine& machine, ShiftJisConverter& converter, int row) {
  const TextVram& text = machine.textVram();
  const auto& cg = machine.characterGenerator();
  std::string line;
  for (int column = 0; column < TextVram::kColumns; ++column) {
    const uint16_t word = text.charWord(row * TextVram::kColumns + column);
    if ((word & 0x7F00) == 0) {
      appendOneByte(line, cg, static_cast<uint8_t>(word & 0xFF));
    } else if (word & platform::kRightHalfBit) {
      appendUtf8(line, kNoGlyph);  // a right half without its left half
    } else {
      appendDoubleWidth(line, cg, converter, jisOfCell(word));
      const int next = row * TextVram::kColumns + column + 1;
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
  const FrameComposer::SourceColours colours = FrameComposer::sourceColours(machine);
  const int width = image.width();
  const int height = image.height();
  composer.composeSourceRows(
      machine, FrameComposer::Phase{true, false}, [&](int y, FrameComposer::SourceRow row) {
        if (y >= top && y < top + height) {
          image.addSourceRow(
              row.subspan(static_cast<std::size_t>(left), static_cast<std::size_t>(width)),
              colours);
        }
      });
}

}  // namespace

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

std::vector<uint8_t> compositeRgb(const platform::Machine& machine) {
  const std::vector<uint32_t> frame = compositePixels(machine);
  std::vector<uint8_t> rgb(frame.size() * 3);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(frame[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(frame[i]);
  }
  return rgb;
}

std::string screenText(const platform::Machine& machine, ShiftJisConverter& converter) {
  std::string out;
  for (int row = 0; row < machine.textVram().lineCount(); ++row) {
    out += rowText(machine, converter, row);
    out += '\n';
  }
  return out;
}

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
  static constexpr std::string_view kHeader = "P5\n640 400\n15\n";
  take(std::span(reinterpret_cast<const uint8_t*>(kHeader.data()), kHeader.size()));
  // Forty rows at a time: the file's 256,000 pixels never need memory of their own.
  constexpr int kPieceRows = 40;
  std::array<uint8_t, std::size_t{kPieceRows} * FrameComposer::kWidth> pixels;
  for (int first = 0; first < FrameComposer::kHeight; first += kPieceRows) {
    composer.indexRows(machine.graphicsVram(), first, kPieceRows, pixels.data());
    take(pixels);
  }
}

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
      attribute_row += hexDigits(text.attrWord(cell) & 0xFFu, 2);
    }
    cells.push_back(cell_row);
    attributes.push_back(attribute_row);
  }
  nlohmann::ordered_json palette = nlohmann::ordered_json::array();
  for (const auto& entry : graphics.palette()) {
    palette.push_back({entry.red, entry.green, entry.blue});
  }
  nlohmann::ordered_json beeps = nlohmann::ordered_json::array();
  for (const auto& beep : machine.buzzer().beeps()) {
    beeps.push_back({{"atMs", beep.at_ms}, {"ms", beep.ms}});
  }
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

// Appends `  "key": ` at the given depth (one space a level, as dump(1) indents).
void appendKey(std::string& out, int depth, std::string_view key) {
  out.append(static_cast<std::size_t>(depth), ' ');
  out += '"';
  out += key;
  out += "\": ";
}

const char* boolText(bool value) {
  return value ? "true" : "false";
}

// An array of the strings rows() gives, one a line, at depth 1.
template <typename Row>
void appendRows(std::string& out, int count, Row row) {
  out += "[\n";
  for (int k = 0; k < count; ++k) {
    out += "  \"";
    row(k, out);
    out += k + 1 < count ? "\",\n" : "\"\n";
  }
  out += " ]";
}

}  // namespace

std::string screenJsonText(const platform::Machine& machine, const nlohmann::ordered_json& extra) {
  static constexpr std::array<std::string_view, 10> kKeys = {
      "lines", "functionKeyLine", "cursor", "display",      "palette",
      "cells", "attributes",      "beeps",  "printedBytes", "clockMs"};
  for (const auto& [key, value] : extra.items()) {
    if (std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end()) {
      // A field of the machine's own replaced in place: as the library writes it.
      nlohmann::ordered_json json = screenJson(machine);
      for (const auto& [replaced, by] : extra.items()) {
        json[replaced] = by;
      }
      return json.dump(1) + "\n";
    }
  }
  const TextVram& text = machine.textVram();
  const auto& graphics = machine.graphicsVram();
  const int cursor_cell = text.cursorOffset() / 2;
  std::string out;
  out.reserve(std::size_t{24} * 1024);
  out += "{\n";
  appendKey(out, 1, "lines");
  out += std::to_string(text.lineCount()) + ",\n";
  appendKey(out, 1, "functionKeyLine");
  out += std::string(boolText(text.functionKeyLineShown())) + ",\n";
  appendKey(out, 1, "cursor");
  out += "{\n";
  appendKey(out, 2, "row");
  out += std::to_string(cursor_cell / TextVram::kColumns + 1) + ",\n";
  appendKey(out, 2, "col");
  out += std::to_string(cursor_cell % TextVram::kColumns + 1) + ",\n";
  appendKey(out, 2, "visible");
  out += std::string(boolText(text.cursorVisible())) + "\n },\n";
  appendKey(out, 1, "display");
  out += "{\n";
  appendKey(out, 2, "on");
  out += std::string(boolText(graphics.displayOn())) + ",\n";
  appendKey(out, 2, "page");
  out += std::to_string(graphics.displayPage()) + ",\n";
  appendKey(out, 2, "accessPage");
  out += std::to_string(graphics.accessPage()) + ",\n";
  appendKey(out, 2, "colours16");
  out += std::string(boolText(graphics.colours16())) + "\n },\n";
  appendKey(out, 1, "palette");
  out += "[\n";
  const auto& palette = graphics.palette();
  for (std::size_t k = 0; k < palette.size(); ++k) {
    out += "  [\n   " + std::to_string(palette[k].red) + ",\n   " +
           std::to_string(palette[k].green) + ",\n   " + std::to_string(palette[k].blue) + "\n  ]" +
           (k + 1 < palette.size() ? ",\n" : "\n");
  }
  out += " ],\n";
  static constexpr char kHex[] = "0123456789ABCDEF";
  appendKey(out, 1, "cells");
  appendRows(out, TextVram::kRows, [&text](int row, std::string& to) {
    for (int column = 0; column < TextVram::kColumns; ++column) {
      const unsigned word = text.charWord(row * TextVram::kColumns + column);
      for (int shift = 12; shift >= 0; shift -= 4) {
        to += kHex[(word >> shift) & 0x0F];
      }
    }
  });
  out += ",\n";
  appendKey(out, 1, "attributes");
  appendRows(out, TextVram::kRows, [&text](int row, std::string& to) {
    for (int column = 0; column < TextVram::kColumns; ++column) {
      const unsigned attribute = text.attrWord(row * TextVram::kColumns + column) & 0xFFu;
      to += kHex[attribute >> 4];
      to += kHex[attribute & 0x0F];
    }
  });
  out += ",\n";
  appendKey(out, 1, "beeps");
  const auto& beeps = machine.buzzer().beeps();
  if (beeps.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t k = 0; k < beeps.size(); ++k) {
      out += "  {\n   \"atMs\": " + std::to_string(beeps[k].at_ms) +
             ",\n   \"ms\": " + std::to_string(beeps[k].ms) + "\n  }" +
             (k + 1 < beeps.size() ? ",\n" : "\n");
    }
    out += " ]";
  }
  out += ",\n";
  appendKey(out, 1, "printedBytes");
  out += std::to_string(machine.printer().bytesSent()) + ",\n";
  appendKey(out, 1, "clockMs");
  out += std::to_string(machine.clock().nowMs());
  for (const auto& [key, value] : extra.items()) {
    out += ",\n " + nlohmann::ordered_json(key).dump() + ": " + indentedOnce(value);
  }
  out += "\n}\n";
  return out;
}

DumpWriter::DumpWriter(std::filesystem::path directory) : directory_(std::move(directory)) {
  std::error_code error;
  std::filesystem::create_directories(directory_, error);
  if (error) {
    throw HostError("cannot create --out " + directory_.string() + ": " + error.message());
  }
  if (!std::filesystem::is_directory(directory_) || access(directory_.c_str(), W_OK) != 0) {
    throw HostError(
        "cannot write to --out " + directory_.string() + ": " +
        (std::filesystem::is_directory(directory_) ? std::strerror(errno) : "not a directory"));
  }
}

void DumpWriter::write(const platform::Machine& machine, std::string_view name,
                       const nlohmann::ordered_json& extra) {
  const std::string base(name);
  writeFile(directory_ / (base + ".png"), screenPng(machine));
  writeFile(directory_ / (base + ".txt"), screenText(machine, converter_));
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

const std::string& DumpWriter::screenPng(const platform::Machine& machine) {
  image_.clear();
  composeSourcePng(composer_, machine, image_, 0, 0);
  if (png_.empty() || !(image_ == encoded_image_)) {
    png_ = image_.png();
    std::swap(image_, encoded_image_);
  }
  return png_;
}

// A new file renamed into place: a link in --out is replaced, never written through.
void DumpWriter::writeFile(const std::filesystem::path& path, std::string_view bytes) const {
  replaceFile(path, bytes);
}

}  // namespace yomitas::host
