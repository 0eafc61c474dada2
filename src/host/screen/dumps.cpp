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

// A plane byte as eight bytes of 0 or 1 in memory order, the leftmost pixel (bit 7) first.
constexpr std::array<uint64_t, 256> kBitBytes = [] {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    std::array<uint8_t, 8> bytes{};
    for (int pixel = 0; pixel < 8; ++pixel) {
      bytes[static_cast<std::size_t>(pixel)] = (value >> (7 - pixel)) & 1;
    }
    table[static_cast<std::size_t>(value)] = std::bit_cast<uint64_t>(bytes);
  }
  return table;
}();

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
              const std::function<void(std::span<const uint8_t>)>& take) {
  static constexpr std::string_view kHeader = "P5\n640 400\n15\n";
  take(std::span(reinterpret_cast<const uint8_t*>(kHeader.data()), kHeader.size()));
  const auto& graphics = machine.graphicsVram();
  std::array<const uint8_t*, platform::GraphicsVram::kPlanes> planes{};
  for (int k = 0; k < platform::GraphicsVram::kPlanes; ++k) {
    planes[static_cast<std::size_t>(k)] = graphics.plane(graphics.displayPage(), k).data();
  }
  // Forty rows at a time: the file's 256,000 pixels never need memory of their own.
  constexpr std::size_t kPieceBytes = std::size_t{40} * platform::GraphicsVram::kBytesPerRow;
  std::array<uint8_t, kPieceBytes * 8> pixels;
  for (std::size_t first = 0; first < platform::GraphicsVram::kPlaneBytes; first += kPieceBytes) {
    uint8_t* out = pixels.data();
    for (std::size_t at = first; at < first + kPieceBytes; ++at, out += 8) {
      // Plane k's bits land as bit k of eight bytes at once; no bit crosses into a neighbour.
      const uint64_t indices = kBitBytes[planes[0][at]] | kBitBytes[planes[1][at]] << 1 |
                               kBitBytes[planes[2][at]] << 2 | kBitBytes[planes[3][at]] << 3;
      std::memcpy(out, &indices, sizeof indices);
    }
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
  replaceFile(directory_ / (base + ".idx.pgm"), [&machine](const WritePiece& write) {
    indexPgm(machine, [&write](std::span<const uint8_t> piece) {
      write(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
    });
  });
  nlohmann::ordered_json json = screenJson(machine);
  for (const auto& [key, value] : extra.items()) {
    json[key] = value;
  }
  writeFile(directory_ / (base + ".json"), json.dump(1) + "\n");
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
