// Text output on the text screen: characters at the cursor with wrapping, line ends and window
// scrolling, positioned texts, raw codes, clearing, attribute boxes and scrolling. Every cell
// write goes through putCell, which drops a cell outside the 80 x 25 planes (callers keep within
// the screen; a stray position must not reach beyond the text memory).
#include "console/console.h"

#include "platform/sjis.h"

namespace yomitas::console {
namespace {

constexpr int kColumns = platform::TextVram::kColumns;
constexpr int kRows = platform::TextVram::kRows;
constexpr int kLastColumn = kColumns - 1;
constexpr uint16_t kBlankCell = 0x0020;

bool onScreen(int row, int column) {
  return row >= 0 && row < kRows && column >= 0 && column < kColumns;
}

}  // namespace

void Console::putCell(int row, int column, uint16_t word, TextAttribute attribute) {
  if (!onScreen(row, column)) {
    return;
  }
  auto& vram = machine_.textVram();
  const int cell = row * kColumns + column;
  vram.setCharWord(cell, word);
  vram.setAttrWord(cell, attribute.value);
}

void Console::copyCell(int from_row, int to_row, int column) {
  if (!onScreen(from_row, column) || !onScreen(to_row, column)) {
    return;
  }
  auto& vram = machine_.textVram();
  const int from = from_row * kColumns + column;
  const int to = to_row * kColumns + column;
  vram.setCharWord(to, vram.charWord(from));
  vram.setAttrWord(to, vram.attrWord(from));
}

void Console::putAtCursor(uint16_t word, TextAttribute attribute) {
  putCell(state_.cursor_row, state_.cursor_column, word, attribute);
  state_.cursor_column = static_cast<int16_t>(state_.cursor_column + 1);
  if (state_.cursor_column > kLastColumn) {
    lineEnd();
  }
}

void Console::putDoubleWidth(uint8_t lead, uint8_t trail, TextAttribute attribute) {
  const uint16_t left = platform::jisToTextWord(platform::sjisToJis(lead, trail));
  // Both halves land in the same row: a character that would start in the last column starts
  // the next line instead, and that column keeps what it had.
  if (state_.cursor_column >= kLastColumn) {
    lineEnd();
  }
  putAtCursor(left, attribute);
  putAtCursor(static_cast<uint16_t>(left | platform::kRightHalfBit), attribute);
}

void Console::writeAtCursor(TextView text, TextAttribute attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t byte = text[i];
    // A lead byte that ends the text has no trail byte inside it: it is written as a one-byte
    // character rather than reading past the text.
    if (platform::isSjisLead(byte) && i + 1 < text.size()) {
      putDoubleWidth(byte, text[i + 1], attribute);
      ++i;
    } else {
      putAtCursor(byte, attribute);
    }
  }
}

void Console::lineEnd() {
  // Column 0 of the screen, not the window's left column.
  state_.cursor_column = 0;
  if (state_.no_wrap == 1) {
    return;
  }
  state_.cursor_row = static_cast<int16_t>(state_.cursor_row + 1);
  if (state_.cursor_row > state_.window.bottom) {
    state_.cursor_row = state_.window.bottom;
    scrollWindowUp();
    clearWindowRows(state_.window.bottom, state_.window.bottom);
  }
}

void Console::scrollWindowUp() {
  const TextWindow& w = state_.window;
  for (int row = w.top; row < w.bottom; ++row) {
    for (int column = w.left; column <= w.right; ++column) {
      copyCell(row + 1, row, column);
    }
  }
}

void Console::scrollWindowDown() {
  const TextWindow& w = state_.window;
  for (int row = w.bottom; row > w.top; --row) {
    for (int column = w.left; column <= w.right; ++column) {
      copyCell(row - 1, row, column);
    }
  }
}

void Console::clearWindowRows(int top, int bottom) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = state_.window.left; column <= state_.window.right; ++column) {
      putCell(row, column, kBlankCell, state_.erase);
    }
  }
}

void Console::txtWrite(TextView text, int32_t mode) {
  if (state_.output_device == 2) {
    printText(text, mode);
    return;
  }
  if (state_.output_device != 1) {
    return;
  }
  writeAtCursor(text, state_.current);
  // Mode 2 ends the line; so does a text that left the cursor in the 80th column in mode 0.
  if (mode == 1) {
    state_.cursor_column = 0;
  } else if (mode == 2 || state_.cursor_column == kLastColumn) {
    lineEnd();
  }
  moveHardwareCursor();
}

void Console::txtPrint(int32_t row, int32_t column, TextView text, int32_t colour,
                       int32_t attribute_bits) {
  setCursor(heldFromOneBased(row), heldFromOneBased(column));
  // Bits 0 and 4 stay as the last txtAttrBox left them: a hidden box hides later texts too.
  state_.positioned.value = static_cast<uint16_t>(
      (state_.positioned.value & (TextAttribute::kVisible | 0x10)) |
      TextAttribute::colourField(colour) | TextAttribute::effectField(attribute_bits));
  state_.no_wrap = 1;
  writeAtCursor(text, state_.positioned);
  moveHardwareCursor();
  state_.no_wrap = 0;
}

void Console::txtPutCode(int32_t row, int32_t column, int32_t code, int32_t colour) {
  state_.positioned.value = static_cast<uint16_t>(
      (state_.positioned.value & ~(TextAttribute::kColourBits | TextAttribute::kEffectBits)) |
      TextAttribute::colourField(colour));
  setCursor(heldFromOneBased(row), heldFromOneBased(column));
  putAtCursor(static_cast<uint16_t>(code & 0xFFFF), state_.positioned);
}

void Console::txtControl(int32_t code) {
  // Only code 4 is used by this program; the others are left without effect.
  if (code != 4) {
    return;
  }
  clearWindowRows(state_.window.top, state_.window.bottom);
  setCursor(state_.window.top, state_.window.left);
  moveHardwareCursor();
}

void Console::txtAttrBox(int32_t top, int32_t bottom, int32_t left, int32_t right,
                         int32_t underline, int32_t reverse, int32_t blink, int32_t hidden,
                         int32_t colour) {
  uint16_t value =
      static_cast<uint16_t>(TextAttribute::kVisible | TextAttribute::colourField(colour));
  if (hidden == 1) {
    value &= TextAttribute::kColourBits;
  }
  if (blink != 0) {
    value |= TextAttribute::kBlink;
  }
  if (reverse != 0) {
    value |= TextAttribute::kReverse;
  }
  if (underline != 0) {
    value |= TextAttribute::kUnderline;
  }
  state_.positioned.value = value;
  auto& vram = machine_.textVram();
  for (int row = heldFromOneBased(top); row <= heldFromOneBased(bottom); ++row) {
    for (int column = heldFromOneBased(left); column <= heldFromOneBased(right); ++column) {
      if (onScreen(row, column)) {
        vram.setAttrWord(row * kColumns + column, value);
      }
    }
  }
}

void Console::txtScroll(int32_t direction) {
  if (direction == 1) {
    scrollWindowUp();
  } else if (direction == 2) {
    scrollWindowDown();
  }
}

void Console::txtSetDevice(int32_t device) {
  state_.output_device = static_cast<int16_t>(device);
}

}  // namespace yomitas::console
