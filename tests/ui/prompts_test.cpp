// The YES/NO prompt and the end question, driven through the key buffer: one transition table of
// preselection, keys, answer and highlight, COPY inside the prompt, and end-question sessions
// that show when it asks again, when it shuts the console down and what it leaves on row 20.
#include "ui/prompts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "keyed_screen_rig.h"

namespace yomitas::ui {
namespace {

using console::KEY_ESC;
using testing::keyChar;
using testing::KeyedScreenRig;
using testing::keyEsc;
using testing::keyReturn;
using testing::keys;
using testing::keyScan;
using testing::kWhite;
using testing::kWhiteReverse;
using testing::Step;
namespace scan = platform::scan;

// Rows and columns count from 1 here. The prompt sits away from row 20, which the end question
// uses.
constexpr int32_t kRow = 10;
constexpr int32_t kColumn = 20;

// Adds the prompts to the screen rig. The base class is constructed first, so console and
// hard_copy exist by the time prompts is bound to them.
struct PromptRig : KeyedScreenRig {
  // 'Y' when YES alone is reversed, 'N' when NO alone is, '?' for anything else; the brackets
  // and the slash stay plain white.
  char highlight(int row, int column) const {
    // The eight cells are [YES/NO]: offsets 1 to 3 hold YES, offset 4 the slash and offsets 5 and
    // 6 NO. Whole rows of attributes are compared, so a reversed bracket or both words reversed
    // gives '?'.
    const auto a = rowAttributes(row, column, column + 7);
    const std::vector<uint16_t> yes = {kWhite, kWhiteReverse, kWhiteReverse, kWhiteReverse,
                                       kWhite, kWhite,        kWhite,        kWhite};
    const std::vector<uint16_t> no = {kWhite, kWhite,        kWhite,        kWhite,
                                      kWhite, kWhiteReverse, kWhiteReverse, kWhite};
    return a == yes ? 'Y' : a == no ? 'N' : '?';
  }

  Prompts prompts{console, hard_copy};
};

TEST(UiYesNo, TransitionTable) {
  // answer_in goes in as the preselection and comes back as the answer through the same variable.
  // typed_ahead is queued before the call, keys are handed to the host.
  struct Case {
    std::string name;
    int32_t answer_in;
    std::vector<Step> typed_ahead;
    std::vector<Step> keys;
    int32_t answer_out;
    char highlight;
  };
  const Step left = keyScan(scan::kLeft);
  const Step right = keyScan(scan::kRight);
  const Step tab = keyScan(scan::kTab);
  const std::vector<Case> cases = {
      {"4Eh preselects NO, RETURN answers N", 0x4E, {}, {keyReturn()}, 0x4E, 'N'},
      {"anything else preselects YES, RETURN answers Y", 0x6E, {}, {keyReturn()}, 0x59, 'Y'},
      {"ESC from YES moves to NO, ESC from NO cancels",
       0x59,
       {},
       {keyEsc(), keyEsc()},
       KEY_ESC,
       'N'},
      {"ESC, RETURN answers N", 0x59, {}, {keyEsc(), keyReturn()}, 0x4E, 'N'},
      {"y with YES highlighted answers as typed", 0x59, {}, {keyChar('y')}, 0x79, 'Y'},
      {"Y with NO highlighted only moves to YES", 0x4E, {}, {keyChar('Y'), keyReturn()}, 0x59, 'Y'},
      {"y twice from NO answers y", 0x4E, {}, {keyChar('y'), keyChar('y')}, 0x79, 'Y'},
      {"N with YES highlighted only moves, a second N answers",
       0x59,
       {},
       {keyChar('N'), keyChar('N')},
       0x4E,
       'N'},
      {"n with NO highlighted answers as typed", 0x4E, {}, {keyChar('n')}, 0x6E, 'N'},
      {"LEFT moves from YES to NO", 0x59, {}, {left, keyReturn()}, 0x4E, 'N'},
      {"RIGHT twice comes back to YES", 0x59, {}, {right, right, keyReturn()}, 0x59, 'Y'},
      {"TAB moves from NO to YES", 0x4E, {}, {tab, keyReturn()}, 0x59, 'Y'},
      {"other keys and letters do nothing",
       0x4E,
       {},
       {keyScan(scan::kDown), keyChar('A'), keyScan(scan::kHome), keyReturn()},
       0x4E,
       'N'},
      // The halves of a double-byte character are no letters: ズ is 83h 59h, ク 83h 4Eh.
      {"ズ at YES does not answer Y",
       0x59,
       {keyChar(0x83), keyChar(0x59)},
       {keyEsc(), keyEsc()},
       KEY_ESC,
       'N'},
      {"ズ at NO does not move to YES",
       0x4E,
       {keyChar(0x83), keyChar(0x59)},
       {keyReturn()},
       0x4E,
       'N'},
      {"ク at NO does not answer N",
       0x4E,
       {keyChar(0x83), keyChar(0x4E)},
       {keyEsc()},
       KEY_ESC,
       'N'},
      {"ク at YES does not move to NO",
       0x59,
       {keyChar(0x83), keyChar(0x4E)},
       {keyReturn()},
       0x59,
       'Y'},
  };
  // The double-byte cases work through what follows them. If 59h at YES were taken as Y, the call
  // would return with both ESC keys unused; if 59h at NO moved the highlight, RETURN would answer
  // 59h instead of 4Eh.
  for (const Case& c : cases) {
    // A new rig for each case keeps the screen, the cursor and leftover keys of one case out of
    // the next.
    auto rig = std::make_unique<PromptRig>();
    rig->typeAhead(c.typed_ahead);
    rig->host.add(c.keys);
    int32_t answer = c.answer_in;
    // When the keys run out during a wait, PowerOff ends the call. Catching it names the case and
    // lets the rest of the table run; uncaught, it would end the whole test.
    try {
      rig->prompts.uiYesNo(kRow, kColumn, answer);
    } catch (const platform::PowerOff&) {
      ADD_FAILURE() << c.name << ": still waiting when the keys ran out";
      continue;
    }
    EXPECT_EQ(answer, c.answer_out) << c.name;
    EXPECT_EQ(rig->rowText(kRow, kColumn, kColumn + 7), "[YES/NO]") << c.name;
    // The highlight is read after the return, so it shows the choice the prompt ended on. A cancel
    // shows 'N', because ESC at YES only moves.
    EXPECT_EQ(rig->highlight(kRow, kColumn), c.highlight) << c.name;
    // The answer alone is not enough: with N, N from YES, a prompt that answered on the first N
    // would also give 4Eh, but would leave the second N unread.
    EXPECT_TRUE(rig->host.finished()) << c.name << ": returned before its last key";
    EXPECT_FALSE(rig->machine.textVram().cursorVisible()) << c.name;
  }
}

TEST(UiYesNo, CopyPrintsTheScreenAndTheSameChoiceGoesOn) {
  PromptRig rig;
  // LEFT moves to NO before COPY, so RETURN must give 4Eh. Falling back to the preselection after
  // the copy would give 59h.
  rig.host.add(keys({{keyScan(scan::kLeft)}, testing::keyCopy(), {keyReturn()}}));
  int32_t answer = 0x59;
  rig.prompts.uiYesNo(kRow, kColumn, answer);
  EXPECT_EQ(answer, 0x4E);
  EXPECT_FALSE(rig.printed.empty());
  // Stops the test unless there is exactly one beep, since the next line indexes the first.
  ASSERT_EQ(rig.machine.buzzer().beeps().size(), 1u);
  EXPECT_EQ(rig.machine.buzzer().beeps()[0].ms, 500);
  EXPECT_TRUE(rig.host.finished());
}

TEST(UiConfirmExit, AsksOnTheBottomLineWithYesPreselected) {
  PromptRig rig;
  // No key comes: the machine is switched off while the question waits.
  EXPECT_THROW(
      {
        int32_t go_on = -1;
        rig.prompts.uiConfirmExit(go_on);
      },
      platform::PowerOff);
  // " 終了": a blank, then 終 (JIS 3D2Ah) and 了 (JIS 4E3Bh) as left and right cell words.
  const std::vector<uint16_t> question = {0x0020, 0x2A1D, 0xAA1D, 0x3B2E, 0xBB2E};
  // A cell word has the second JIS byte on top and the first byte less 20h below: 3D2Ah becomes
  // 2A1Dh. The right half adds 8000h, giving AA1Dh.
  for (int column = 1; column <= 5; ++column) {
    EXPECT_EQ(rig.charAt(20, column), question[static_cast<std::size_t>(column - 1)]) << column;
  }
  EXPECT_EQ(rig.rowText(20, 6, 13), "[YES/NO]");
  EXPECT_EQ(rig.highlight(20, 6), 'Y');
}

// Only 59h and 4Eh settle the question. With N, n, RETURN the first key moves to NO, n answers 6Eh
// and the question returns at YES, so RETURN gives 59h and go_on 0. Had NO stayed selected, RETURN
// would have given 1.
TEST(UiConfirmExit, EndsOnlyOnAPlainYOrNAndShutsTheConsoleDownOnY) {
  struct Case {
    std::string name;
    std::vector<Step> keys;
    int32_t go_on;
  };
  const Step n = keyChar('N');
  const std::vector<Case> cases = {
      {"RETURN on YES ends", {keyReturn()}, 0},
      {"Y ends", {keyChar('Y')}, 0},
      {"N, N goes on", {n, n}, 1},
      {"ESC, RETURN goes on", {keyEsc(), keyReturn()}, 1},
      {"y asks again, with YES preselected", {keyChar('y'), n, n}, 1},
      {"n from NO asks again, with YES preselected", {n, keyChar('n'), keyReturn()}, 0},
      {"ESC from NO asks again: it never ends without Y or N",
       {keyEsc(), keyEsc(), keyEsc(), keyEsc(), keyReturn()},
       0},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<PromptRig>();
    for (int column = 1; column <= 80; ++column) {
      // Cell indexes count from 0, so row 20 is cells 1520 to 1599. The z in each makes it visible
      // which cells are blanked later.
      rig->machine.textVram().setCharWord(19 * 80 + column - 1, 'z');
    }
    rig->host.add(c.keys);
    // Neither result is -1, so a call that never sets go_on fails the comparison.
    int32_t go_on = -1;
    try {
      rig->prompts.uiConfirmExit(go_on);
    } catch (const platform::PowerOff&) {
      ADD_FAILURE() << c.name << ": still asking when the keys ran out";
      continue;
    }
    EXPECT_EQ(go_on, c.go_on) << c.name;
    EXPECT_TRUE(rig->host.finished()) << c.name << ": returned before its last key";
    const bool ended = c.go_on == 0;
    // Ending clears initialised, goes back to 25 lines and shows the cursor. Going on keeps the
    // console up with 20 lines and the cursor hidden.
    EXPECT_EQ(rig->console.state().initialised, ended ? 0 : 1) << c.name;
    EXPECT_EQ(rig->machine.textVram().lineCount(), ended ? 25 : 20) << c.name;
    EXPECT_EQ(rig->machine.textVram().cursorVisible(), ended) << c.name;
    if (!ended) {
      // Going on wipes the question and its reversed cells from columns 1 to 79; column 80 keeps
      // its z.
      EXPECT_EQ(rig->rowText(20, 1, 79), std::string(79, ' ')) << c.name;
      EXPECT_EQ(rig->rowAttributes(20, 1, 79), std::vector<uint16_t>(79, kWhite)) << c.name;
      EXPECT_EQ(rig->rowText(20, 80, 80), "z") << c.name;
    }
  }
}

}  // namespace
}  // namespace yomitas::ui
