// The field editor's loop: drawing, the keys that leave, the editing keys (carried out by the
// console's txtEditKey inside a text window narrowed to the field), single bytes for the typed
// field types and typed runs, double-byte characters included, for the others.
#include "ui/field_session.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/sjis.h"
#include "ui/field_types.h"

namespace yomitas::ui {
namespace {

using console::KeyCode;

constexpr int32_t kRefusedKeyBeepMs = 300;
constexpr int32_t kColour = 7;

bool leavesField(KeyCode key) {
  using namespace console;
  return key == KEY_RETURN || key == KEY_ESC || key == KEY_TAB || key == KEY_ROLLUP ||
         key == KEY_ROLLDOWN || key == KEY_UP || key == KEY_DOWN || key == KEY_HELP;
}

bool leavesWithShift(KeyCode key) {
  using namespace console;
  return key == KEY_INS || key == KEY_DEL || key == KEY_LEFT || key == KEY_RIGHT;
}

// The byte as the type stores it, or nothing when the type refuses it.
std::optional<uint8_t> acceptedByte(int32_t base, uint8_t byte) {
  const auto in = [&byte](std::string_view set) {
    return set.find(static_cast<char>(byte)) != std::string_view::npos;
  };
  switch (base) {
    case 1:
      return in(kIntegerFieldBytes) ? std::optional(byte) : std::nullopt;
    case 2:
      byte = byte == 'e' ? uint8_t{'E'} : byte;
      return in(kRealFieldBytes) ? std::optional(byte) : std::nullopt;
    case 3:
      byte = byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
      return in(kFileNameFieldBytes) ? std::optional(byte) : std::nullopt;
    default:
      return byte >= 0x20 && byte <= 0x7E ? std::optional(byte) : std::nullopt;
  }
}

// Whether the byte at index starts a double-byte character, counting characters from the
// field's first byte (a trail byte may look like a lead byte on its own).
bool startsDoubleByte(const std::array<uint8_t, FieldSession::kRunWorkArea>& bytes,
                      std::size_t size, std::size_t index) {
  std::size_t i = 0;
  while (i < index) {
    i += platform::isSjisLead(bytes[i]) && i + 1 < size ? 2 : 1;
  }
  return i == index && index + 1 < size && platform::isSjisLead(bytes[index]);
}

}  // namespace

FieldType::FieldType(int32_t type) {
  const int64_t magnitude = std::llabs(int64_t{type});
  cursor_at_start = magnitude >= 10;
  base = static_cast<int32_t>(cursor_at_start ? magnitude - 10 : magnitude);
  reverse = type < 0;
}

FieldSession::FieldSession(console::Console& console, hardcopy::HardCopy& hard_copy, int32_t row,
                           int32_t column, console::MutableText field, FieldType type)
    : console_(console),
      hard_copy_(hard_copy),
      row_(row),
      column_(column),
      field_(field),
      type_(type),
      length_(console::txtLength(field)) {
  position_ = length_ == 0 || type_.cursor_at_start ? 1 : length_ + 1;
}

void FieldSession::edit(KeyCode& key, int32_t& shift) {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t right = 0;
  console_.txtGetWindow(top, bottom, left, right);
  // The window ends one column after the field, so the cursor may stand after the last byte.
  console_.txtSetWindow(top, bottom, column_, column_ + width());
  console_.txtCursor(1);
  console_.txtSetDevice(1);
  int32_t colour = 0;
  int32_t attribute_bits = 0;
  console_.txtGetColor(colour, attribute_bits);
  console_.txtSetColor(kColour, 0);
  for (;;) {
    draw();
    const Event event = nextEvent();
    shift = event.shift;
    if (handle(event)) {
      key = exitKey(event.key);
      break;
    }
  }
  console_.txtCursor(0);
  console_.txtSetWindow(top, bottom, left, right);
  console_.txtLocate(row_, column_ + position_ - 1);
  console_.txtSetColor(colour, attribute_bits);
}

void FieldSession::draw() {
  console_.txtLocate(row_, column_);
  console_.txtWrite(field_, 0);
  console_.txtLocate(row_, column_ + position_ - 1);
  console_.txtAttrBox(row_, row_, column_, column_ + width(), 0, type_.reverse ? 1 : 0, 0, 0,
                      kColour);
}

FieldSession::Event FieldSession::nextEvent() {
  if (pending_) {
    const Event event = *pending_;
    pending_.reset();
    return event;
  }
  Event event;
  console_.kbGetKey(event.kind, event.shift, event.key);
  return event;
}

bool FieldSession::handle(const Event& event) {
  if (event.kind == console::kKindSpecial) {
    return handleSpecial(event);
  }
  handleByte(event);
  return false;
}

bool FieldSession::handleSpecial(const Event& event) {
  if (leavesField(event.key)) {
    return true;
  }
  if (event.key == console::KEY_STOP) {
    return false;
  }
  if (event.key == console::KEY_COPY) {
    hard_copy_.hardCopy();
    return false;
  }
  if (event.shift == console::kShiftShift) {
    return leavesWithShift(event.key);
  }
  if (event.shift == console::kShiftNone) {
    console_.txtEditKey(event.key, field_, length_, insert_, changed_, position_);
  }
  return false;
}

void FieldSession::handleByte(const Event& event) {
  const auto byte = static_cast<uint8_t>(event.key & 0xFF);
  if (!type_.takesSingleBytes()) {
    if (position_ == width() + 1) {
      console_.conBeep(kRefusedKeyBeepMs);
    } else {
      storeRun(event);
    }
    return;
  }
  const std::optional<uint8_t> accepted = acceptedByte(type_.base, byte);
  if (!accepted || position_ == width() + 1) {
    console_.conBeep(kRefusedKeyBeepMs);
    return;
  }
  changed_ = 1;
  storeByte(*accepted);
}

void FieldSession::storeByte(uint8_t byte) {
  const auto at = static_cast<std::size_t>(position_ - 1);
  if (insert_ != 0) {
    std::copy_backward(field_.begin() + static_cast<std::ptrdiff_t>(at), field_.end() - 1,
                       field_.end());
    field_[at] = byte;
    length_ = std::min(length_ + 1, width());
  } else {
    field_[at] = byte;
    if (position_ == length_ + 1) {
      ++length_;
    }
  }
  ++position_;
}

void FieldSession::storeRun(Event event) {
  std::array<uint8_t, kRunWorkArea> copy{};
  std::copy(field_.begin(), field_.end(), copy.begin());
  const int32_t start = position_;
  bool stored = false;
  for (;;) {
    // A double-byte character does not fit in the last position: it is refused whole, its
    // trail byte read so that it is not taken for a character of its own.
    if (event.kind == console::kKindLead && position_ == width()) {
      console_.conBeep(kRefusedKeyBeepMs);
      Event trail;
      console_.kbGetKey(trail.kind, trail.shift, trail.key);
      break;
    }
    field_[static_cast<std::size_t>(position_ - 1)] = static_cast<uint8_t>(event.key & 0xFF);
    ++position_;
    stored = true;
    if (position_ > width()) {
      break;
    }
    int32_t waiting = 0;
    console_.kbHit(waiting);
    if ((waiting & 0xFF) == 0) {
      break;
    }
    console_.kbGetKey(event.kind, event.shift, event.key);
    // A special key typed ahead ends the run and is carried out next.
    if (event.kind == console::kKindSpecial) {
      pending_ = event;
      break;
    }
  }
  if (stored) {
    changed_ = 1;
    if (position_ <= width()) {
      restoreAfterRun(copy, start);
    }
  }
  console_.kbFlush();
  length_ = console::txtLength(field_);
}

void FieldSession::restoreAfterRun(const std::array<uint8_t, kRunWorkArea>& copy, int32_t start) {
  const auto size = field_.size();
  const auto at = static_cast<std::size_t>(position_ - 1);
  if (insert_ != 0) {
    // The old contents move right by the length of the run; what passes the width is lost.
    const auto from = static_cast<std::size_t>(start - 1);
    std::copy_n(copy.begin() + static_cast<std::ptrdiff_t>(from), size - at,
                field_.begin() + static_cast<std::ptrdiff_t>(at));
    return;
  }
  // Overwrite: the bytes after the run stay, unless the run ended on the first half of a
  // double-byte character; then its second half goes too, the rest moves left by one and the
  // freed last position becomes a blank.
  if (!startsDoubleByte(copy, size, at - 1)) {
    return;
  }
  std::copy(copy.begin() + static_cast<std::ptrdiff_t>(at + 1),
            copy.begin() + static_cast<std::ptrdiff_t>(size),
            field_.begin() + static_cast<std::ptrdiff_t>(at));
  field_[size - 1] = console::kBlank;
}

KeyCode FieldSession::exitKey(KeyCode key) const {
  if (key != console::KEY_RETURN) {
    return key;
  }
  if (length_ == 0) {
    return 0;
  }
  return changed_ != 0 ? console::KEY_RETURN : -console::KEY_RETURN;
}

}  // namespace yomitas::ui
