// The text utilities: trimmed length, lead-byte test and the repair of a formatted number.
// They read and write only the bytes inside the text they are given.
#include "console/text.h"

#include <algorithm>

#include "platform/sjis.h"

namespace yomitas::console {

int32_t txtLength(TextView text) {
  std::size_t length = text.size();
  while (length > 0 && (text[length - 1] == 0x20 || text[length - 1] == 0x00)) {
    --length;
  }
  return static_cast<int32_t>(length);
}

bool toDosWorkArea(TextView text, MutableText work) {
  const auto length = static_cast<std::size_t>(txtLength(text));
  if (length >= work.size()) {
    return false;
  }
  std::copy_n(text.begin(), length, work.begin());
  std::fill(work.begin() + static_cast<std::ptrdiff_t>(length), work.end(), uint8_t{0});
  return true;
}

void txtIsLead(TextView text, int32_t& result) {
  result = !text.empty() && platform::isSjisLead(text[0]) ? 1 : 0;
}

void txtFixNumber(MutableText text) {
  if (text.empty() || text[0] != ' ') {
    return;
  }
  std::size_t point = 0;
  while (point < text.size() && text[point] != '.') {
    ++point;
  }
  if (point == text.size()) {
    return;
  }
  // text[0] is a blank, so the point is at 1 or later, and a minus sign before it at 1 or later.
  uint8_t& before = text[point - 1];
  if (before == ' ') {
    before = '0';
  } else if (before == '-') {
    before = '0';
    text[point - 2] = '-';
  }
}

}  // namespace yomitas::console
