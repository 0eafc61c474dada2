// Text video memory: the character plane (A000h) and the attribute plane (A200h), 80 x 25 cells
// of 16-bit words each, with the CRT state that decides what is shown: line mode, the function-key
// line and the hardware cursor. The planes are stored as raw little-endian bytes so that tests and
// the hard copy read exactly what the program wrote.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::platform {

class TextVram {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kCells = kColumns * kRows;
  static constexpr int kPlaneBytes = kCells * 2;

  // Power-on screen: blanks in white, visible; 25 lines with the function-key line shown.
  TextVram();

  uint16_t charWord(int cell) const { return word(chars_, cell); }
  uint16_t attrWord(int cell) const { return word(attrs_, cell); }
  void setCharWord(int cell, uint16_t value) { setWord(chars_, cell, value); }
  void setAttrWord(int cell, uint16_t value) { setWord(attrs_, cell, value); }
  // Every cell to the two words at once (a screen clear), as one change.
  void fill(uint16_t char_word, uint16_t attr_word);

  // Raw bytes of the two planes, offset (row * 80 + column) * 2, low byte first.
  const std::array<uint8_t, kPlaneBytes>& characterPlane() const { return chars_; }
  const std::array<uint8_t, kPlaneBytes>& attributePlane() const { return attrs_; }

  int lineCount() const { return line_count_; }
  void setLineCount(int lines) {
    line_count_ = lines == 20 ? 20 : 25;
    touch();
  }
  bool functionKeyLineShown() const { return function_key_line_shown_; }
  void setFunctionKeyLineShown(bool shown) {
    function_key_line_shown_ = shown;
    touch();
  }

  // The hardware cursor as INT 18h functions 11h-13h leave it: a byte offset into the planes.
  uint16_t cursorOffset() const { return cursor_offset_; }
  void setCursorOffset(uint16_t byte_offset) {
    cursor_offset_ = byte_offset;
    touch();
  }
  bool cursorVisible() const { return cursor_visible_; }
  void setCursorVisible(bool visible) {
    cursor_visible_ = visible;
    touch();
  }

  // Bumped on every change (cells, line mode, key line, cursor), so a front end redraws only
  // when something changed.
  uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

 private:
  static uint16_t word(const std::array<uint8_t, kPlaneBytes>& plane, int cell);
  void setWord(std::array<uint8_t, kPlaneBytes>& plane, int cell, uint16_t value);

  std::array<uint8_t, kPlaneBytes> chars_{};
  std::array<uint8_t, kPlaneBytes> attrs_{};
  int line_count_ = 25;
  bool function_key_line_shown_ = true;
  uint16_t cursor_offset_ = 0;
  bool cursor_visible_ = true;
  uint64_t generation_ = 0;
};

}  // namespace yomitas::platform
