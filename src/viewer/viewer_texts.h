// The viewer's fixed texts, as the Shift-JIS bytes the screen receives; each line's comment gives
// the text. Fields are blank-padded to the length the screen layout gives them.
#pragma once

#include <array>

#include "console/text.h"

namespace yomitas::viewer {

using console::FixedText;

// The title lines over the empty picture area, rows 5, 6 and 18.
inline constexpr FixedText<26> kProgramTitle =  // "【ヨミタスプログラム】"
    "\x81\x79\x83\x88\x83\x7e\x83\x5e\x83\x58\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x81\x7a";
inline constexpr FixedText<26> kCreditLine1 =  // " 医用カウント画像ビューア "
    "\x20\x88\xe3\x97\x70\x83\x4a\x83\x45\x83\x93\x83\x67\x89\xe6\x91\x9c\x83\x72\x83\x85\x81\x5b"
    "\x83\x41\x20";
inline constexpr FixedText<26> kCreditLine2 =  // " ＰＣ－９８シリーズ対応版 "
    "\x20\x82\x6f\x82\x62\x81\x7c\x82\x58\x82\x57\x83\x56\x83\x8a\x81\x5b\x83\x59\x91\xce\x89\x9e"
    "\x94\xc5\x20";

// The right title box.
inline constexpr FixedText<13> kTitleBoxName =
    "\x20\x83\x88\x83\x7e\x83\x5e\x83\x58";  // " ヨミタス"

// The main menu's items, 17 bytes of text and a blank each.
inline constexpr std::array<FixedText<18>, 4> kMenuItems = {
    FixedText<18>("\x20\x89\xe6\x91\x9c\xcc\xa7\xb2\xd9\x91\x49\x91\xf0"),  // " 画像ﾌｧｲﾙ選択"
    FixedText<18>("\x20\x95\x5c\x8e\xa6\x90\x46\x95\xcf\x8d\x58"),          // " 表示色変更"
    FixedText<18>("\x20\xb3\xa8\xdd\xc4\xde\xb3\x90\xdd\x92\xe8"),  // " ｳｨﾝﾄﾞｳ設定"
    FixedText<18>("\x20\xcc\xdf\xdb\xb8\xde\xd7\xd1\x8f\x49\x97\xb9"),  // " ﾌﾟﾛｸﾞﾗﾑ終了"
};

// The data directory below the base directory.
inline constexpr FixedText<10> kDataSubdirectory = "\\ECHODATA\\";

inline constexpr FixedText<11> kMaxCountsLabel = "MAX COUNTS=";

}  // namespace yomitas::viewer
