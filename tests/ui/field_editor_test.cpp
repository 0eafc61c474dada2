// The field editor under scripted keys: one transition table for uiField (the text, the exit key,
// where the cursor ends and the beeps), the screen it draws, COPY, and one table for uiFieldInt.
#include "ui/field_editor.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "ui/field_rig.h"

namespace yomitas::ui {
namespace {

using console::KEY_DEL;
using console::KEY_DOWN;
using console::KEY_ESC;
using console::KEY_HELP;
using console::KEY_INS;
using console::KEY_LEFT;
using console::KEY_RETURN;
using console::KEY_RIGHT;
using console::KEY_ROLLDOWN;
using console::KEY_ROLLUP;
using console::KEY_UP;
using console::KeyCode;
using testing::copyKey;
using testing::FieldRig;
using testing::key;
using testing::KeyGroup;
using testing::typed;
namespace scan = platform::scan;

// The field's first cell, in rows and columns counted from 1. It lies inside the window of rows 2
// to 18 and columns 5 to 60 that the reversed-field test sets, and a field of width 4 covers
// columns 10 to 13.
constexpr int kRow = 15;
constexpr int kColumn = 10;

// Turns each char into the unsigned byte with the same bits, so "\x82" becomes 82h. The length is
// kept and no zero is added at the end.
std::vector<uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Puts the special key into the same KeyGroup as the characters. Listing typed() and key() side by
// side makes two groups instead, which would not show what happens when a run of typed characters
// meets a special key waiting right behind it.
KeyGroup typedThen(std::string_view text, uint8_t scan_code) {
  KeyGroup group = typed(text);
  group.entries.push_back(testing::special(scan_code));
  return group;
}

// One row of the uiField table. The rows are filled by position, so a member added or moved here
// has to be added or moved in every row as well.
struct FieldCase {
  // Becomes the last part of the test's name, so googletest needs it to be unique in the table and
  // made of letters, digits and underscores.
  const char* name;
  std::string text;  // the caller's whole text
  // May be larger than the text: the row with width 8 over a text of 4 bytes expects the third
  // digit to be refused, as only 4 positions exist.
  int32_t width;
  // Handed to uiField unchanged. In these rows types 0 to 4 start the cursor just after the last
  // non-blank ("ABC " starts at 4), while 10, 11 and 14 start it at position 1. Type 1 refuses
  // letters, 2 takes an exponent, 3 turns letters into capitals and refuses blanks, and 4 refuses
  // double-byte characters.
  int32_t type;
  std::vector<KeyGroup> keys;
  // The whole text again, with the bytes beyond the width, so a write outside the field shows up.
  // In "Z  \xa0" the width is 3 and the last byte must survive.
  std::string text_after;
  // RETURN comes out in three forms: KEY_RETURN after a change, -KEY_RETURN when the text is as it
  // was, and 0 when the field has been emptied.
  KeyCode key;
  // Starts at 1 and can be one more than the width: after " 107" fills a field of 4, the cursor
  // stands at 5.
  int position;  // where the cursor stands after the exit, counted in the field
  // The length of each beep in the order they sound. An empty list demands silence, so a needless
  // beep fails the row too.
  std::vector<int64_t> beeps_ms;

  // Found by googletest through the argument's type. A failing row is then printed by its name
  // rather than as a dump of the struct's bytes.
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

// Shift-JIS: 82A0h, 82A2h, 82A4h are three kana; 829Fh has a second byte that could start a
// character; 8341h has an ASCII letter as its second byte.
const std::vector<FieldCase> kFieldCases = {
    {"FullFieldBeepsThenBackspaceLeavesRoomAtPosition4",
     " 100",
     4,
     1,
     {typed("5"), key(scan::kBs), typed("7"), key(scan::kReturn)},
     " 107",
     KEY_RETURN,
     5,
     {300}},
    {"ReturnOnAnUnchangedField", "ABC ", 4, 4, {key(scan::kReturn)}, "ABC ", -KEY_RETURN, 4, {}},
    {"ReturnOnAFieldEmptiedWithHome",
     "ABC ",
     4,
     4,
     {key(scan::kHome), key(scan::kReturn)},
     "    ",
     0,
     1,
     {}},
    {"Type11StartsAtTheFirstPosition",
     "123 ",
     4,
     11,
     {typed("9"), key(scan::kReturn)},
     "923 ",
     KEY_RETURN,
     2,
     {}},
    {"LetterInAnIntegerFieldBeeps",
     "    ",
     4,
     1,
     {typed("A"), typed("1"), key(scan::kReturn)},
     "1   ",
     KEY_RETURN,
     2,
     {300}},
    {"FileNameFieldUppercasesAndRefusesABlank",
     "        ",
     8,
     3,
     {typed("a"), typed(" "), typed("b"), key(scan::kReturn)},
     "AB      ",
     KEY_RETURN,
     3,
     {300}},
    {"RealFieldStoresLowercaseEAsE",
     "    ",
     4,
     2,
     {typed("1"), typed("e"), typed("3"), key(scan::kReturn)},
     "1E3 ",
     KEY_RETURN,
     4,
     {}},
    {"InsertModePushesTheLastDigitOutOfTheField",
     "123 ",
     4,
     1,
     {key(scan::kLeft), key(scan::kLeft), key(scan::kIns), typed("5"), typed("6"),
      key(scan::kReturn)},
     "1562",
     KEY_RETURN,
     4,
     {}},
    {"LeftSkipsTheRightHalfAndDelRemovesBothBytes",
     "A\x82\xa0"
     "B  ",
     6,
     0,
     {key(scan::kLeft), key(scan::kLeft), key(scan::kDel), key(scan::kReturn)},
     "AB    ",
     KEY_RETURN,
     2,
     {}},
    {"RightSkipsTheRightHalf",
     "\x82\xa0"
     "B ",
     4,
     10,
     {key(scan::kRight), typed("C"), key(scan::kReturn)},
     "\x82\xa0"
     "C ",
     KEY_RETURN,
     4,
     {}},
    {"DoubleByteRefusedByteByByteInAnAsciiField",
     "    ",
     4,
     4,
     {typed("\x83\x41"), key(scan::kReturn)},
     "A   ",
     KEY_RETURN,
     2,
     {300}},
    {"ShiftLeftLeaves", "AB  ", 4, 4, {key(scan::kLeft, scan::kShift)}, "AB  ", KEY_LEFT, 3, {}},
    // Each key that leaves is followed by ESC: a key that failed to leave would end with ESC.
    {"ShiftInsLeaves",
     "AB  ",
     4,
     4,
     {key(scan::kIns, scan::kShift), key(scan::kEsc)},
     "AB  ",
     KEY_INS,
     3,
     {}},
    {"ShiftDelLeaves",
     "AB  ",
     4,
     14,
     {key(scan::kDel, scan::kShift), key(scan::kEsc)},
     "AB  ",
     KEY_DEL,
     1,
     {}},
    {"ShiftRightLeaves",
     "AB  ",
     4,
     14,
     {key(scan::kRight, scan::kShift), key(scan::kEsc)},
     "AB  ",
     KEY_RIGHT,
     1,
     {}},
    {"HelpLeaves", "AB  ", 4, 4, {key(scan::kHelp), key(scan::kEsc)}, "AB  ", KEY_HELP, 3, {}},
    {"RollUpLeaves",
     "AB  ",
     4,
     4,
     {key(scan::kRollUp), key(scan::kEsc)},
     "AB  ",
     KEY_ROLLUP,
     3,
     {}},
    {"RollDownLeaves",
     "AB  ",
     4,
     4,
     {key(scan::kRollDown), key(scan::kEsc)},
     "AB  ",
     KEY_ROLLDOWN,
     3,
     {}},
    // STOP is seen held, as COPY is, and neither edits nor leaves.
    {"StopIsIgnored",
     "AB  ",
     4,
     4,
     {KeyGroup{{}, scan::kStop}, typed("C"), key(scan::kReturn)},
     "ABC ",
     KEY_RETURN,
     4,
     {}},
    // The cursor on the first column: BS has nothing to its left, so the field stays unchanged.
    {"BackspaceAtTheFirstColumnDeletesNothing",
     "AB  ",
     4,
     14,
     {key(scan::kBs), key(scan::kReturn)},
     "AB  ",
     -KEY_RETURN,
     1,
     {}},
    {"InsTwiceIsOverwriteAgain",
     "123 ",
     4,
     11,
     {key(scan::kIns), key(scan::kIns), typed("5"), key(scan::kReturn)},
     "523 ",
     KEY_RETURN,
     2,
     {}},
    {"CtrlLeftDoesNothing",
     "AB  ",
     4,
     4,
     {key(scan::kLeft, scan::kCtrl), key(scan::kEsc)},
     "AB  ",
     KEY_ESC,
     3,
     {}},
    {"OverwritingTheFirstHalfOfADoubleByteTakesTheSecondHalfToo",
     "\x82\xa0\x82\xa2\x82\xa4",
     6,
     10,
     {typed("X"), key(scan::kReturn)},
     "X\x82\xa2\x82\xa4 ",
     KEY_RETURN,
     2,
     {}},
    // The last position becomes a blank only when a second half was taken away: a plain
    // overwrite keeps the 0 of " 100".
    {"OverwriteKeepsTheLastPositionOfAWidth4Field",
     " 100",
     4,
     10,
     {typed("5"), key(scan::kReturn)},
     "5100",
     KEY_RETURN,
     2,
     {}},
    {"SecondByteThatLooksLikeAFirstByteIsNotTakenForOne",
     "\x82\x9f\x82\x9f",
     4,
     10,
     {typed("XY"), key(scan::kReturn)},
     "XY\x82\x9f",
     KEY_RETURN,
     3,
     {}},
    {"InsertedRunMovesTheOldContentsRight",
     "ABCD",
     4,
     10,
     {key(scan::kIns), typed("XY"), key(scan::kReturn)},
     "XYAB",
     KEY_RETURN,
     3,
     {}},
    {"SpecialKeyTypedAheadEndsTheRunAndIsCarriedOut",
     "      ",
     6,
     0,
     {typedThen("XY", scan::kReturn), key(scan::kEsc)},
     "XY    ",
     KEY_RETURN,
     3,
     {}},
    {"DoubleByteAtTheLastPositionBeepsAndTakesItsSecondByte",
     "   ",
     3,
     0,
     {typed("AB\x82\xa0"), key(scan::kReturn), key(scan::kEsc)},
     "AB ",
     KEY_RETURN,
     3,
     {300}},
    // The second byte lies beyond the field: DEL removes the lone first byte, the length goes
    // down by one, and the text beyond the width stays.
    {"DelOnAFirstByteInTheLastPositionDeletesOneByte",
     "AB\x82\xa0",
     3,
     10,
     {key(scan::kRight), key(scan::kRight), key(scan::kDel), key(scan::kDel), key(scan::kBs),
      key(scan::kHome), typed("Z"), key(scan::kReturn)},
     "Z  \xa0",
     KEY_RETURN,
     2,
     {}},
    {"FieldNeverWiderThanItsText",
     "AB  ",
     8,
     1,
     {typed("1"), typed("2"), typed("3"), key(scan::kReturn)},
     "AB12",
     KEY_RETURN,
     5,
     {300}},
    // HOME/CLR blanks the field's bytes only: the field stops at the 256-byte work area.
    {"TextLongerThanTheWorkArea",
     std::string(300, 'a'),
     300,
     0,
     {key(scan::kHome), typed("X"), key(scan::kReturn)},
     "X" + std::string(255, ' ') + std::string(44, 'a'),
     KEY_RETURN,
     2,
     {}},
};

// Holds no state of its own: each row builds a new FieldRig in the test body, so nothing on the
// screen or in the key script carries over to the next row.
class FieldTable : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTable, EditsTheTextAndLeavesWithTheKey) {
  const FieldCase& c = GetParam();
  FieldRig rig;
  // The keys have to be scripted before the call, because uiField keeps control until a key leaves
  // the field.
  rig.host.add(c.keys);
  std::vector<uint8_t> text = bytes(c.text);
  // Not 0, because one row expects 0 as the result. A call that never wrote the key would pass
  // that row otherwise.
  KeyCode key = 0x7777;
  int32_t shift = -1;
  rig.editor.uiField(kRow, kColumn, text, c.width, c.type, key, shift);
  EXPECT_EQ(text, bytes(c.text_after));
  EXPECT_EQ(key, c.key);
  EXPECT_EQ(rig.cursorRow(), kRow);
  // Position 1 is kColumn itself, hence the -1. Position 5 of a field of 4 gives column 14, the
  // cell just right of the field.
  EXPECT_EQ(rig.cursorColumn(), kColumn + c.position - 1);
  EXPECT_EQ(rig.beepsMs(), c.beeps_ms);
}

// The last argument names each test after its row, where googletest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(UiField, FieldTable, ::testing::ValuesIn(kFieldCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Runs the same field with type 3 and type -3, so the sign is the only difference between the two
// screens.
TEST(UiField, NegativeTypeShowsTheFieldReversedAndTheCallersStateComesBack) {
  for (const int32_t type : {3, -3}) {
    FieldRig rig;
    // Four different edges, so that any two of them swapped on the way back would be noticed. The
    // colour and bits set next also differ from the colour 7 in which the field is drawn.
    rig.console.txtSetWindow(2, 18, 5, 60);
    rig.console.txtSetColor(2, 4);
    rig.host.add({key(scan::kEsc)});
    std::vector<uint8_t> text = bytes("AB  ");
    KeyCode key = 0;
    int32_t shift = 0;
    rig.editor.uiField(kRow, kColumn, text, 4, type, key, shift);
    // The colour sits in the top three bits: 7 shifted left by 5 is E0h. Adding 01h for visible
    // gives E1h, and adding 04h for reverse gives E5h.
    const uint16_t drawn = type < 0 ? 0xE5 : 0xE1;  // colour 7, visible, reverse for -3
    // Five cells for a width of 4: the cell after the last position, where the cursor stands once
    // the field is full, must carry the same attribute.
    for (int column = kColumn; column <= kColumn + 4; ++column) {
      EXPECT_EQ(rig.attrAt(kRow, column), drawn) << type << " column " << column;
    }
    EXPECT_EQ(rig.charAt(kRow, kColumn), 'A');
    EXPECT_EQ(rig.charAt(kRow, kColumn + 1), 'B');
    EXPECT_FALSE(rig.machine.textVram().cursorVisible());
    // These start at 0, which is none of the expected values, so a read-back that wrote nothing
    // cannot pass.
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
    rig.console.txtGetWindow(top, bottom, left, right);
    EXPECT_EQ((std::vector{top, bottom, left, right}), (std::vector{2, 18, 5, 60}));
    int32_t colour = 0;
    int32_t bits = 0;
    rig.console.txtGetColor(colour, bits);
    EXPECT_EQ(colour, 2);
    EXPECT_EQ(bits, 4);
  }
}

TEST(UiField, CopyPrintsTheScreenAndEditingGoesOn) {
  FieldRig rig;
  std::vector<uint8_t> printed;
  // Collects the bytes sent to the printer. The sink has to be in place before uiField runs, as
  // COPY is pressed inside that call.
  rig.machine.printer().addSink([&printed](uint8_t byte) { printed.push_back(byte); });
  // COPY comes first and the letter after it, so "ABC " shows that the field still took input at
  // position 3 once the print was done.
  rig.host.add({copyKey(), typed("C"), key(scan::kReturn)});
  std::vector<uint8_t> text = bytes("AB  ");
  KeyCode key = 0;
  int32_t shift = 0;
  rig.editor.uiField(kRow, kColumn, text, 4, 4, key, shift);
  EXPECT_EQ(text, bytes("ABC "));
  EXPECT_EQ(key, KEY_RETURN);
  // Only a lower bound: enough to show that a large print took place, without tying the test to an
  // exact number of bytes.
  EXPECT_GT(printed.size(), 50000u);
  // The single beep belongs to COPY, since "C" is a valid character here and a refused one beeps
  // for 300 ms.
  EXPECT_EQ(rig.beepsMs(), std::vector<int64_t>{500});
}

// One row of the uiFieldInt table, also filled by position. It has no width or type, because the
// format decides how wide the field is.
struct IntCase {
  const char* name;
  std::string format;
  // Both the number shown at first and the one that must remain when the field is left without a
  // confirmed valid entry.
  int32_t value;
  std::vector<KeyGroup> keys;
  int32_t value_after;
  KeyCode key;
  // Its length also tells the test where the field ends, so it must include the leading blanks: "
  // 5" for (I4), and 20 characters for (I30).
  std::string shown;  // the field's cells after the exit
  // In these rows a number outside the 32-bit range beeps for 1000 ms. A refused character, or a
  // text that is no number such as "-" or "****", beeps for 300 ms, and RETURN on an emptied field
  // makes no sound.
  std::vector<int64_t> beeps_ms;

  friend void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<IntCase> kIntCases = {
    // The typed text stays as it was, so the second RETURN is refused as the first was.
    {"RefusesOneBeyondThe32BitRangeEveryTime",
     "(I11)",
     7,
     {key(scan::kHome), typed("2147483648"), key(scan::kReturn), key(scan::kReturn),
      key(scan::kEsc)},
     7,
     KEY_ESC,
     "          7",
     {1000, 1000}},
    {"RefusesOneBelowThe32BitRange",
     "(I11)",
     7,
     {key(scan::kHome), typed("-2147483649"), key(scan::kReturn), key(scan::kReturn),
      key(scan::kEsc)},
     7,
     KEY_ESC,
     "          7",
     {1000, 1000}},
    {"AcceptsTheLowest32BitNumber",
     "(I11)",
     7,
     {key(scan::kHome), typed("-2147483648"), key(scan::kReturn)},
     INT_MIN,
     KEY_RETURN,
     "-2147483648",
     {}},
    {"StoresAGoodNumberAndShowsItThroughTheFormat",
     "(I4)",
     5,
     {key(scan::kHome), typed("42"), key(scan::kReturn)},
     42,
     KEY_RETURN,
     "  42",
     {}},
    {"EmptiedFieldGoesOnBeingEditedAndEscShowsTheOldValue",
     "(I4)",
     123,
     {key(scan::kHome), key(scan::kReturn), key(scan::kEsc)},
     123,
     KEY_ESC,
     " 123",
     {}},
    {"TabLeavesWithDown",
     "(I4)",
     5,
     {key(scan::kBs), typed("9"), key(scan::kTab)},
     5,
     KEY_DOWN,
     "   5",
     {}},
    {"UpLeaves", "(I4)", 5, {key(scan::kUp)}, 5, KEY_UP, "   5", {}},
    {"FieldWithNoDigitIsNotANumber",
     "(I4)",
     5,
     {key(scan::kHome), typed("-"), key(scan::kReturn), key(scan::kEsc)},
     5,
     KEY_ESC,
     "   5",
     {300}},
    {"NumberThatDoesNotFitShowsAsteriskAndIsRefused",
     "(I4)",
     12345,
     {key(scan::kReturn), key(scan::kEsc)},
     12345,
     KEY_ESC,
     "****",
     {300}},
    // A width beyond the 20-byte buffer edits the buffer's 20 bytes.
    {"FieldNeverWiderThanTheBuffer",
     "(I30)",
     5,
     {key(scan::kEsc)},
     5,
     KEY_ESC,
     std::string(19, ' ') + "5",
     {}},
};

class FieldIntTable : public ::testing::TestWithParam<IntCase> {};

TEST_P(FieldIntTable, StoresOnlyAConfirmedValidNumber) {
  const IntCase& c = GetParam();
  FieldRig rig;
  rig.host.add(c.keys);
  // The first column right of the field: 14 for a field of 4 cells, 30 for one of 20. The ten
  // cells from there are recorded before the call, so the later comparison holds whatever the
  // screen contained.
  const int beyond = kColumn + static_cast<int>(c.shown.size());
  std::vector<uint16_t> cells_beyond;
  for (int column = beyond; column < beyond + 10; ++column) {
    cells_beyond.push_back(rig.charAt(kRow, column));
  }
  // A copy, since uiFieldInt writes its result into the variable and the row is const.
  int32_t value = c.value;
  KeyCode key = 0;
  rig.editor.uiFieldInt(kRow, kColumn, value, bytes(c.format), key);
  EXPECT_EQ(value, c.value_after);
  EXPECT_EQ(key, c.key);
  std::string shown;
  for (std::size_t i = 0; i < c.shown.size(); ++i) {
    // Keeps the low byte of the cell's character word, which is enough for the digits, signs,
    // blanks and asterisks expected here.
    shown.push_back(static_cast<char>(rig.charAt(kRow, kColumn + static_cast<int>(i))));
  }
  EXPECT_EQ(shown, c.shown);
  // Catches a field that draws or blanks past its own width, above all (I30), which must stop
  // after 20 cells.
  for (int column = beyond; column < beyond + 10; ++column) {
    EXPECT_EQ(rig.charAt(kRow, column), cells_beyond[static_cast<std::size_t>(column - beyond)])
        << "column " << column;
  }
  EXPECT_EQ(rig.attrAt(kRow, kColumn), 0xE1);  // colour 7, no attribute bits
  EXPECT_EQ(rig.beepsMs(), c.beeps_ms);
  // Keys left in the script would mean that the field ended too early. The uiField table has no
  // such check, because several of its rows put an ESC after the leaving key that must stay
  // unread.
  EXPECT_TRUE(rig.host.finished());
}

INSTANTIATE_TEST_SUITE_P(UiFieldInt, FieldIntTable, ::testing::ValuesIn(kIntCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace yomitas::ui
