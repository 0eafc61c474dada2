// Splitting path texts into drive and components without breaking a Shift-JIS pair.
#include "platform/dos_path.h"

#include <algorithm>

#include "platform/dos_names.h"
#include "platform/sjis.h"

namespace yomitas::platform {
namespace {

bool isSeparator(uint8_t byte) {
  return byte == '\\' || byte == '/';
}

bool isLetter(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

}  // namespace

std::optional<DosPath> parseDosPath(std::span<const uint8_t> text, std::size_t max_bytes) {
  const auto nul = std::find(text.begin(), text.end(), uint8_t{0});
  const std::size_t length = static_cast<std::size_t>(nul - text.begin());
  if (length > max_bytes) {
    return std::nullopt;
  }
  DosPath path;
  std::size_t i = 0;
  if (length >= 2 && isLetter(text[0]) && text[1] == ':') {
    // Clearing bit 5 upper-cases the letter: 'b' (62h) becomes 42h, and less 41h gives drive 1.
    path.drive = static_cast<uint8_t>((text[0] & 0xDF) - 'A');
    i = 2;
  }
  if (i < length && isSeparator(text[i])) {
    path.rooted = true;
    ++i;
  }
  std::string component;
  for (; i < length; ++i) {
    if (isSeparator(text[i])) {
      // Two separators in a row push an empty component here, since just one leading separator is
      // consumed as the root mark.
      path.components.push_back(dosUpper(component));
      component.clear();
      continue;
    }
    component += static_cast<char>(text[i]);
    // The trail byte is copied along with its lead and never tested as a separator, otherwise a
    // 5Ch trail would split the name in two. A lead that ends the text is kept alone.
    if (isSjisLead(text[i]) && i + 1 < length) {
      component += static_cast<char>(text[++i]);
    }
  }
  // Pushed even when empty, so components always holds at least one entry: "A:\DATA\" gives "DATA"
  // and "".
  path.components.push_back(dosUpper(component));
  return path;
}

void stepDirectory(std::vector<std::string>& directory, const std::string& step) {
  if (step == ".") {
    return;
  }
  if (step == "..") {
    // At the root the list is already empty, and ".." leaves it so.
    if (!directory.empty()) {
      directory.pop_back();
    }
    return;
  }
  directory.push_back(canonicalDosName(step));
}

std::string joinDirectory(const std::vector<std::string>& directory) {
  std::string out;
  for (const std::string& component : directory) {
    if (!out.empty()) {
      out += '\\';
    }
    out += component;
  }
  return out;
}

}  // namespace yomitas::platform
