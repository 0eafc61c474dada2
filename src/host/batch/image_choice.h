// How a batch session reaches its image on the stand-in machine: its DOS path typed into the
// chooser's name field, or its row picked in the chooser's list when the name holds bytes that
// field does not take (the "~" of an alias, kana, kanji).
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace yomitas::host {

// The image's DOS path typed into the chooser's name field ("A:\CT01.IMG"); only the characters
// that field takes.
struct TypedPath {
  std::string dos_path;
};

// The image picked in the chooser's list of A:\ by moving down from its first entry.
struct ListedEntry {
  int rows_down = 0;
};

using ImageChoice = std::variant<TypedPath, ListedEntry>;

// True when every byte of the DOS path is one that the chooser's name field takes, so that it can
// be typed.
bool typeableDosPath(std::string_view dos_path);

}  // namespace yomitas::host
