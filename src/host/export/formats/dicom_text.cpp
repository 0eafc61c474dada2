/*
 * Fits UTF-8 text and numbers to the lengths DICOM values allow. The functions keep no state;
 * those that count or cut text rely on startsCharacter and expect valid UTF-8, which they don't
 * check. dicomValue replaces backslashes, while valuesWithin can keep them as separators and
 * limits each value on its own.
 */
#include "host/export/formats/dicom_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace yomitas::exporting {
namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte begins a character.
bool startsCharacter(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

constexpr std::size_t kDecimalCharacters = 16;
constexpr std::size_t kCodeStringBytes = 16;

}  // namespace

bool isAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

bool isCodeString(std::string_view text) {
  return !text.empty() && text.size() <= kCodeStringBytes &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_';
         });
}

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += startsCharacter(c) ? 1 : 0;
  }
  return count;
}

std::string dicomValue(std::string_view text, std::size_t limit) {
  std::string value;
  std::size_t characters = 0;
  for (const char c : text) {
    // Stopping only at the next character's first byte keeps the last character's continuation
    // bytes.
    if (startsCharacter(c) && ++characters > limit) {
      break;
    }
    if (c == '\\') {
      value.push_back('/');
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      value.push_back(' ');
    } else {
      value.push_back(c);
    }
  }
  return value;
}

std::string valuesWithin(std::string_view text, std::size_t limit_bytes, bool multi_valued) {
  std::string fitted;
  while (true) {
    const std::size_t end = multi_valued ? std::min(text.find('\\'), text.size()) : text.size();
    std::size_t length = std::min(end, limit_bytes);
    // Backs off a cut inside a character: "abcé" is 5 bytes, so a limit of 4 gives "abc". A value
    // that fits is untouched.
    while (length > 0 && length < end && !startsCharacter(text[length])) {
      --length;
    }
    fitted.append(text.substr(0, length));
    // After a trailing separator the text is empty and passes once more, so the number of values
    // is kept.
    if (end == text.size()) {
      return fitted;
    }
    fitted.push_back('\\');
    text.remove_prefix(end + 1);
  }
}

std::string decimalString(double value) {
  char text[32];
  const auto shortest = std::to_chars(text, text + sizeof text, value);
  if (shortest.ec == std::errc{} &&
      static_cast<std::size_t>(shortest.ptr - text) <= kDecimalCharacters) {
    return std::string(text, shortest.ptr);
  }
  // Too long to read back exactly: as many significant digits as fit.
  for (int digits = 15; digits > 0; --digits) {
    // For 1/3, 15 digits take 17 characters with the leading "0.", so 14 digits are used.
    const int length = std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (length > 0 && static_cast<std::size_t>(length) <= kDecimalCharacters) {
      return std::string(text, static_cast<std::size_t>(length));
    }
  }
  return "0";
}

}  // namespace yomitas::exporting
