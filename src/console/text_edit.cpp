// txtEditKey: one editing key on the text of a one-line field. The field's first byte stands in
// the text window's left column and the text cursor marks the editing place; the screen, as the
// field editor last drew it, tells where a double-width character has its right half.
#include <algorithm>

#include "console/console.h"
#include "platform/sjis.h"

namespace yomitas::console {
namespace {

// The bytes of the character at index: two for a lead byte with its trail byte inside the text,
// else one. A lead byte in the text's last byte has no trail byte to take with it.
int32_t characterSize(TextView text, std::size_t index) {
  return platform::isSjisLead(text[index]) && index + 1 < text.size() ? 2 : 1;
}

// Removes size bytes at index; the bytes after them move left and the freed bytes at the end of
// the text become blanks.
void removeBytes(MutableText text, std::size_t index, std::size_t size) {
  const auto first = text.begin() + static_cast<std::ptrdiff_t>(index);
  const auto freed = std::copy(first + static_cast<std::ptrdiff_t>(size), text.end(), first);
  std::fill(freed, text.end(), kBlank);
}

}  // namespace

void Console::txtEditKey(KeyCode key, MutableText text, int32_t& length, int32_t& insert,
                         int32_t& changed, int32_t& position) {
  const TextWindow& window = state_.window;
  const auto& vram = machine_.textVram();
  constexpr int kColumns = platform::TextVram::kColumns;
  const auto right_half = [&](int column) {
    const bool on_screen = state_.cursor_row >= 0 &&
                           state_.cursor_row < platform::TextVram::kRows && column >= 0 &&
                           column < kColumns;
    return on_screen &&
           (vram.charWord(state_.cursor_row * kColumns + column) & platform::kRightHalfBit) != 0;
  };
  const auto at_text_end = [&] { return state_.cursor_column >= window.left + length; };
  const auto move_left = [&] {
    int column = std::max<int>(state_.cursor_column - 1, window.left);
    if (column > window.left && right_half(column)) {
      --column;
    }
    state_.cursor_column = static_cast<int16_t>(column);
  };
  const auto delete_here = [&] {
    if (at_text_end()) {
      return;
    }
    const auto index = static_cast<std::size_t>(state_.cursor_column - window.left);
    if (index >= text.size()) {
      return;
    }
    const int32_t size = characterSize(text, index);
    removeBytes(text, index, static_cast<std::size_t>(size));
    length = std::max(length - size, 0);
    changed = 1;
  };

  switch (key) {
    case KEY_BS:
      if (state_.cursor_column != window.left) {
        move_left();
        delete_here();
      }
      break;
    case KEY_INS:
      insert = insert == 0 ? 1 : 0;
      break;
    case KEY_DEL:
      delete_here();
      break;
    case KEY_LEFT:
      move_left();
      break;
    case KEY_RIGHT:
      if (!at_text_end()) {
        int column = std::min<int>(state_.cursor_column + 1, window.right);
        if (right_half(column)) {
          column = column == window.right ? column - 1 : column + 1;
        }
        state_.cursor_column = static_cast<int16_t>(column);
      }
      break;
    case KEY_HOME:
      if (length != 0) {
        const auto used = static_cast<std::size_t>(std::max(length, 0));
        std::fill_n(text.begin(), std::min(used, text.size()), kBlank);
        length = 0;
        state_.cursor_column = window.left;
      }
      break;
    default:
      break;
  }
  moveHardwareCursor();
  position = state_.cursor_column - window.left + 1;
}

}  // namespace yomitas::console
