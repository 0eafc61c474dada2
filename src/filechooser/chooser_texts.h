// The file chooser's fixed texts, as the Shift-JIS bytes the screen receives; each line's comment
// gives the text.
#pragma once

#include "console/text.h"

namespace yomitas::filechooser {

using console::FixedText;

inline constexpr FixedText<17> kFilesHeader =  // " 表示ﾌｧｲﾙ数[    ]"
    "\x20\x95\x5c\x8e\xa6\xcc\xa7\xb2\xd9\x90\x94\x5b\x20\x20\x20\x20\x5d";
inline constexpr FixedText<17> kDrivesHeader =  // "接続ﾄﾞﾗｲﾌﾞ数[   ]"
    "\x90\xda\x91\xb1\xc4\xde\xd7\xb2\xcc\xde\x90\x94\x5b\x20\x20\x20\x5d";
inline constexpr FixedText<13> kFieldLabel =  // "ﾃﾞｰﾀ･ﾌｧｲﾙ名 ["
    "\xc3\xde\xb0\xc0\xa5\xcc\xa7\xb2\xd9\x96\xbc\x20\x5b";
inline constexpr FixedText<1> kFieldEnd = "]";
inline constexpr FixedText<14> kInvalidName =  // "ファイル名無効"
    "\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xbc\x96\xb3\x8c\xf8";
inline constexpr FixedText<16> kNoSuchFile =  // "該当ファイル無し"
    "\x8a\x59\x93\x96\x83\x74\x83\x40\x83\x43\x83\x8b\x96\xb3\x82\xb5";

inline constexpr FixedText<9> kDirectoryColumn = " <DIR>   ";
inline constexpr FixedText<2> kParentName = "..";

}  // namespace yomitas::filechooser
