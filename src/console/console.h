// The console and device layer: the program's only way to the text screen, the keyboard, the
// mouse, the buzzer and the printer. One Console owns the ConsoleState, the input state and the
// mouse key source for the whole run; its operations are split over files by concern
// (start-up and screen state, text output, keyboard, buzzer and printer).
#pragma once

#include <cstdint>

#include "console/console_state.h"
#include "console/key_codes.h"
#include "console/mouse_key_source.h"
#include "console/text.h"
#include "graphics/graphics_driver.h"
#include "platform/machine.h"

namespace yomitas::console {

// The exit status of a process whose machine test refused to run: the system leaves it to us;
// 3 stands apart from 0 (success) and from the DOS codes 1 and 2 that shells commonly see.
inline constexpr uint8_t kMachineTestRefused = 3;

// Arguments of txtCursor, txtSetDevice, and the colours and attribute bits of txtPrint and
// txtSetColor.
inline constexpr int32_t kCursorHidden = 0;
inline constexpr int32_t kCursorShown = 1;
inline constexpr int32_t kDeviceScreen = 1;
inline constexpr int32_t kDevicePrinter = 2;
inline constexpr int32_t kTextRed = 2;    // text colour 2 (blue, red, green: bit 1)
inline constexpr int32_t kTextWhite = 7;  // text colour 7, all three
inline constexpr int32_t kAttrBlink = 1;  // attribute bits
inline constexpr int32_t kAttrReverse = 2;
inline constexpr int32_t kAttrUnderline = 4;

class Console {
 public:
  Console(platform::Machine& machine, graphics::GraphicsDriver& driver);
  // Process end: the vector of interrupt 05h gets back the handler it had before conStart.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Start-up and shut-down.
  // Tests the machine (a refusal writes its messages on the DOS console and ends the process
  // with kMachineTestRefused), then on the first call initialises graphics, sets 20 lines
  // (lines == 20) or 25, the window, the interrupt handlers and the mouse.
  void conStart(int32_t lines);
  // Clears both graphics pages and gives the screen back: 8 colours, 25 lines, key line shown.
  void conEnd();
  void conLines(int32_t& lines) const;

  // Window, cursor and colour; rows and columns counted from 1, not tested.
  void txtSetWindow(int32_t top, int32_t bottom, int32_t left, int32_t right);
  void txtGetWindow(int32_t& top, int32_t& bottom, int32_t& left, int32_t& right) const;
  void txtLocate(int32_t row, int32_t column);
  void txtCursor(int32_t on);
  // A negative colour or attribute bits leaves that part of the current attribute unchanged.
  void txtSetColor(int32_t colour, int32_t attribute_bits);
  void txtGetColor(int32_t& colour, int32_t& attribute_bits) const;

  // Text output.
  // Mode 0: no line end (but one after a text that leaves the cursor in the 80th column);
  // 1: back to column 1; 2: new line. Goes to the printer while the output device is 2.
  void txtWrite(TextView text, int32_t mode);
  // At (row, column) in the colour and attribute bits, never scrolling; the hardware cursor
  // ends after the text.
  void txtPrint(int32_t row, int32_t column, TextView text, int32_t colour, int32_t attribute_bits);
  void txtPutCode(int32_t row, int32_t column, int32_t code, int32_t colour);
  // Code 4 clears the window and homes the cursor; every other code does nothing.
  void txtControl(int32_t code);
  void txtAttrBox(int32_t top, int32_t bottom, int32_t left, int32_t right, int32_t underline,
                  int32_t reverse, int32_t blink, int32_t hidden, int32_t colour);
  // 1 up, 2 down, by one row inside the window; the uncovered row keeps its contents.
  void txtScroll(int32_t direction);
  // One editing key (BS, INS, DEL, LEFT, RIGHT, HOME/CLR) on the text of a field whose first
  // byte stands in the text window's left column, the text cursor marking the editing place.
  // position := the cursor's column in the field, counted from 1.
  void txtEditKey(KeyCode key, MutableText text, int32_t& length, int32_t& insert, int32_t& changed,
                  int32_t& position);
  void txtSetDevice(int32_t device);

  // Buzzer and printer.
  void conBeep(int32_t ms);
  void prnInit(int32_t kind);

  // Keyboard (and the mouse as a key source).
  void kbGetKey(int32_t& kind, int32_t& shift, KeyCode& key);
  // Only the low byte of state is written: 1 when a key is waiting, else 0.
  void kbHit(int32_t& state) const;
  void kbFlush();

  // Read-only views of the records, for the layers above (the field editor works on the cursor
  // inside the window) and for tests.
  const ConsoleState& state() const { return state_; }
  const InputState& inputState() const { return input_; }
  const MouseState& mouseState() const { return mouse_.state(); }

 private:
  // Start-up.
  void machineTest();
  void setLineMode(int32_t lines);
  void installHandlers();
  void writeDos(TextView bytes);

  // The text screen, rows and columns counted from 0.
  void putCell(int row, int column, uint16_t word, TextAttribute attribute);
  void copyCell(int from_row, int to_row, int column);
  void putAtCursor(uint16_t word, TextAttribute attribute);
  void putDoubleWidth(uint8_t lead, uint8_t trail, TextAttribute attribute);
  void writeAtCursor(TextView text, TextAttribute attribute);
  void lineEnd();
  void scrollWindowUp();
  void scrollWindowDown();
  void clearWindowRows(int top, int bottom);
  void moveHardwareCursor();
  void setCursor(int16_t row, int16_t column);

  // The printer side of txtWrite.
  void printText(TextView text, int32_t mode);

  // Keyboard.
  void awaitRelease(KeyCode last_key);
  void waitForEvent(int32_t& kind, int32_t& shift, KeyCode& key);
  int32_t readShiftState() const;
  bool takeWaitingKey(int32_t& kind, int32_t& shift, KeyCode& key);
  bool heldStopOrCopy(KeyCode& key);

  platform::Machine& machine_;
  graphics::GraphicsDriver& driver_;
  ConsoleState state_;
  InputState input_;
  MouseKeySource mouse_{machine_};
  bool handlers_installed_ = false;
  platform::Machine::InterruptHandler vector05_before_;  // restored at process end
  bool beep_over_ = false;  // set by the interval-timer callback of conBeep
};

}  // namespace yomitas::console
