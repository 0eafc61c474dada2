// One call of uiField: the field's state (length, position, insert and changed) and the loop that
// draws the field, reads a key and carries it out, until a key leaves the field. A session lives
// on the stack of uiField and works only inside the field's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/text.h"
#include "hardcopy/hard_copy.h"

namespace yomitas::ui {

// The type argument of a field: its base type, where its cursor starts, whether it is reversed.
struct FieldType {
  explicit FieldType(int32_t type);

  int32_t base = 0;              // 1 integer, 2 real, 3 file name, 4 ASCII, others any text
  bool cursor_at_start = false;  // 10 or more in absolute value
  bool reverse = false;          // negative

  // Types 1-4 take single bytes out of a set; the others take typed runs of any bytes.
  bool takesSingleBytes() const { return base >= 1 && base <= 4; }
};

class FieldSession {
 public:
  // The work area of a typed run: a field of a type that takes runs is never wider.
  static constexpr std::size_t kRunWorkArea = 256;

  // field: the bytes that are shown and edited, already no wider than the text.
  FieldSession(console::Console& console, hardcopy::HardCopy& hard_copy, int32_t row,
               int32_t column, console::MutableText field, FieldType type);

  // Edits until a key leaves; key gets that key (RETURN encoded by changed and length), shift
  // the shift state of the last key read.
  void edit(console::KeyCode& key, int32_t& shift);

 private:
  struct Event {
    int32_t kind = 0;
    int32_t shift = 0;
    console::KeyCode key = 0;
  };

  int32_t width() const { return static_cast<int32_t>(field_.size()); }
  void draw();
  Event nextEvent();
  // true when the event leaves the field.
  bool handle(const Event& event);
  bool handleSpecial(const Event& event);
  void handleByte(const Event& event);
  void storeByte(uint8_t byte);
  void storeRun(Event event);
  void restoreAfterRun(const std::array<uint8_t, kRunWorkArea>& copy, int32_t start);
  console::KeyCode exitKey(console::KeyCode key) const;

  console::Console& console_;
  hardcopy::HardCopy& hard_copy_;
  int32_t row_;
  int32_t column_;
  console::MutableText field_;
  FieldType type_;
  int32_t length_ = 0;    // bytes of the field in use
  int32_t position_ = 1;  // cursor in the field, 1..width + 1
  int32_t insert_ = 0;
  int32_t changed_ = 0;
  // A special key that ended a typed run, handled as the next key.
  std::optional<Event> pending_;
};

}  // namespace yomitas::ui
