// The MS-DOS console on the text screen: '$'-strings of INT 21h function 09h and the characters
// of INT 29h, with the PC-98 escape sequences the program sends (20/25-line mode, the
// function-key line, colours) and the control codes 1Ah (clear) and 1Eh (home). It keeps its own
// cursor and attribute, as the operating system does, apart from the program's console layer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/text_vram.h"

namespace yomitas::platform {

class DosConsole {
 public:
  explicit DosConsole(TextVram& vram);

  // Function 09h: the bytes up to the first '$' (or the end of the span).
  void writeString(std::span<const uint8_t> text);
  // INT 29h and one byte of function 09h.
  void output(uint8_t byte);

  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  uint8_t attribute() const { return attribute_; }

 private:
  void put(uint8_t byte);
  void putCell(uint16_t word);
  void lineFeed();
  void clearScreen();
  void home();
  void syncCursor();
  int lastTextRow() const;
  void showFunctionKeyLine(bool shown);
  void runEscape();
  void selectGraphicRendition(const std::string& parameters);

  TextVram& vram_;
  int row_ = 0;
  int column_ = 0;
  uint8_t attribute_ = 0xE1;
  uint8_t pending_lead_ = 0;
  bool in_escape_ = false;
  std::string escape_;
};

}  // namespace yomitas::platform
