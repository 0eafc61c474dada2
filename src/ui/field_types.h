// What the typed field types take: the bytes a numeric or file-name field accepts as typed. The
// file-name set is also what decides whether a DOS path can be typed into the chooser at all.
#pragma once

#include <string_view>

namespace yomitas::ui {

inline constexpr std::string_view kIntegerFieldBytes = "+-0123456789";
inline constexpr std::string_view kRealFieldBytes = "+-0123456789E.e";
// Letters are taken in either case and stored in upper case; these are the stored bytes.
inline constexpr std::string_view kFileNameFieldBytes =
    "1234567890-^\\QWERTYUIOP@ASDFGHJKL:ZXCVBNM.!#$%&()_{}";

}  // namespace yomitas::ui
