/*
 * Interprets a byte stream and draws it into text VRAM. Each byte goes either to the escape
 * collector or to the character path, which handles control codes, joins Shift-JIS pairs and
 * writes cells. An unfinished escape sequence or a waiting lead byte is kept between calls, so
 * either may be split over several strings. Scrolling and the cursor's lower limit depend on the
 * line count and on whether the function-key line is shown, both of which are read from the VRAM
 * each time.
 */
#include "platform/dos_console.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "platform/sjis.h"

namespace yomitas::platform {
namespace {

// The labels MS-DOS puts on the function-key line: f1..f10, six cells each, in reverse video.
constexpr std::array<std::string_view, 10> kFunctionKeyLabels = {
    " f1  ", " f2  ", " f3  ", " f4  ", " f5  ", " f6  ", " f7  ", " f8  ", " f9  ", " f10 "};
// The top three bits hold the colour, here 7 for white; colour changes keep the low five.
constexpr uint8_t kPlain = 0xE1;

}  // namespace

DosConsole::DosConsole(TextVram& vram) : vram_(vram) {
  showFunctionKeyLine(vram_.functionKeyLineShown());
}

void DosConsole::writeString(std::span<const uint8_t> text) {
  for (const uint8_t byte : text) {
    if (byte == '$') {
      break;
    }
    output(byte);
  }
  syncCursor();
}

void DosConsole::output(uint8_t byte) {
  if (in_escape_) {
    escape_.push_back(static_cast<char>(byte));
    // A sequence ends with its final letter; '[', '>', digits and ';' carry on.
    const bool final =
        escape_.size() > 1 && ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'));
    // The length limit frees the console from a sequence that never ends: at 17 characters without
    // a final letter it matches no command and is dropped.
    if (final || escape_.size() > 16) {
      runEscape();
      in_escape_ = false;
      escape_.clear();
    }
    return;
  }
  put(byte);
  syncCursor();
}

void DosConsole::put(uint8_t byte) {
  // The byte after a lead is taken as its trail whatever its value, so it is not tested as a
  // control code.
  if (pending_lead_ != 0) {
    const uint16_t jis = sjisToJis(pending_lead_, byte);
    pending_lead_ = 0;
    // A full-width character needs two cells on one row, so at the last column it wraps first and
    // leaves that cell as it was.
    if (column_ >= TextVram::kColumns - 1) {
      column_ = 0;
      lineFeed();
    }
    const uint16_t word = jisToTextWord(jis);
    putCell(word);
    putCell(static_cast<uint16_t>(word | kRightHalfBit));
    return;
  }
  switch (byte) {
    case 0x1B:
      in_escape_ = true;
      return;
    case '\r':
      column_ = 0;
      return;
    case '\n':
      lineFeed();
      return;
    case 0x08:
      if (column_ > 0)
        --column_;
      return;
    case 0x1A:
      clearScreen();
      return;
    case 0x1E:
      home();
      return;
    case 0x07:
      return;
    default:
      break;
  }
  if (isSjisLead(byte)) {
    pending_lead_ = byte;
    return;
  }
  putCell(byte);
}

void DosConsole::putCell(uint16_t word) {
  const int cell = row_ * TextVram::kColumns + column_;
  vram_.setCharWord(cell, word);
  vram_.setAttrWord(cell, attribute_);
  // The wrap happens as soon as the last column is filled, not at the next character, so filling
  // the bottom text row scrolls at once.
  if (++column_ >= TextVram::kColumns) {
    column_ = 0;
    lineFeed();
  }
}

int DosConsole::lastTextRow() const {
  // With 25 lines and the key line shown this is 25 - 1 - 1 = 23; without the key line it is 24.
  return vram_.lineCount() - 1 - (vram_.functionKeyLineShown() ? 1 : 0);
}

void DosConsole::lineFeed() {
  if (row_ < lastTextRow()) {
    ++row_;
    return;
  }
  row_ = lastTextRow();
  // Rows are copied from the top down, so each is read before it is overwritten. The key line lies
  // below row_ and does not scroll.
  for (int r = 0; r < row_; ++r) {
    for (int c = 0; c < TextVram::kColumns; ++c) {
      const int to = r * TextVram::kColumns + c;
      vram_.setCharWord(to, vram_.charWord(to + TextVram::kColumns));
      vram_.setAttrWord(to, vram_.attrWord(to + TextVram::kColumns));
    }
  }
  for (int c = 0; c < TextVram::kColumns; ++c) {
    vram_.setCharWord(row_ * TextVram::kColumns + c, 0x20);
    vram_.setAttrWord(row_ * TextVram::kColumns + c, kPlain);
  }
}

void DosConsole::clearScreen() {
  // The fill wipes the key line too, so it has to be drawn again.
  vram_.fill(0x20, kPlain);
  showFunctionKeyLine(vram_.functionKeyLineShown());
  home();
}

void DosConsole::home() {
  row_ = 0;
  column_ = 0;
}

void DosConsole::syncCursor() {
  // Two bytes per cell: the offset counts bytes, not cells.
  vram_.setCursorOffset(static_cast<uint16_t>((row_ * TextVram::kColumns + column_) * 2));
}

void DosConsole::showFunctionKeyLine(bool shown) {
  vram_.setFunctionKeyLineShown(shown);
  const int row = vram_.lineCount() - 1;
  for (int c = 0; c < TextVram::kColumns; ++c) {
    vram_.setCharWord(row * TextVram::kColumns + c, 0x20);
    vram_.setAttrWord(row * TextVram::kColumns + c, kPlain);
  }
  if (!shown) {
    return;
  }
  // Each label takes five cells and a blank, so the first group starts at columns 1, 7, 13, 19 and
  // 25. That leaves column at 31, and the gap moves the second group's start to 35.
  int column = 1;
  for (const auto label : kFunctionKeyLabels) {
    for (const char ch : label) {
      const int cell = row * TextVram::kColumns + column++;
      vram_.setCharWord(cell, static_cast<uint8_t>(ch));
      vram_.setAttrWord(cell, kPlain | 0x04);
    }
    ++column;
    if (column == 31)
      column += 4;  // the gap between the two groups of five
  }
}

void DosConsole::runEscape() {
  // escape_ holds what followed ESC, for example "[>3h" or "[33m".
  const std::string& e = escape_;
  if (e == "[>3h" || e == "[>3l") {
    const int lines = e == "[>3h" ? 20 : 25;
    if (vram_.lineCount() != lines) {
      // The old bottom row may hold the key labels; they move with the mode.
      const bool shown = vram_.functionKeyLineShown();
      // Blanking must use the old line count and redrawing the new one, or the labels would stay
      // behind on the old bottom row.
      showFunctionKeyLine(false);
      vram_.setLineCount(lines);
      showFunctionKeyLine(shown);
      if (row_ > lastTextRow())
        row_ = lastTextRow();
    }
  } else if (e == "[>1h" || e == "[>1l") {
    showFunctionKeyLine(e == "[>1l");
  } else if (e == "[2J") {
    clearScreen();
  } else if (!e.empty() && e.front() == '[' && e.back() == 'm') {
    selectGraphicRendition(e.substr(1, e.size() - 2));
  }
}

void DosConsole::selectGraphicRendition(const std::string& parameters) {
  // Only what the program sends matters: 0 or nothing for plain white, 30..37 for a colour.
  // The ANSI colour numbers map to the PC-98 order (blue, red, green bits).
  static constexpr std::array<uint8_t, 8> kAnsiToPc98 = {0, 2, 4, 6, 1, 3, 5, 7};
  // Parameters apply from left to right, and an empty one counts as 0, so "[m" resets. For "0;33"
  // the attribute becomes E1h, then (E1h & 1Fh) | (6 << 5) = C1h.
  std::size_t at = 0;
  do {
    const std::size_t end = parameters.find(';', at);
    const std::string part = parameters.substr(at, end == std::string::npos ? end : end - at);
    const int value = part.empty() ? 0 : std::atoi(part.c_str());
    if (value == 0) {
      attribute_ = kPlain;
    } else if (value >= 30 && value <= 37) {
      attribute_ = static_cast<uint8_t>((attribute_ & 0x1F) | (kAnsiToPc98[value - 30] << 5));
    } else if (value == 7) {
      attribute_ |= 0x04;
    }
    at = end == std::string::npos ? end : end + 1;
  } while (at != std::string::npos);
}

}  // namespace yomitas::platform
