// The YES/NO prompt as a two-state machine (YES or NO highlighted) over kbGetKey, and the end
// question on the bottom line built on it, which asks again until the answer is a plain Y or N.
#include "ui/prompts.h"

#include "console/text.h"

namespace yomitas::ui {
namespace {

using console::FixedText;
using console::KeyCode;

constexpr int32_t kCursorShown = 1;
constexpr int32_t kPromptColour = 7;
constexpr int32_t kLinesWhenUnknown = 25;
constexpr int32_t kAnswerColumn = 6;

constexpr KeyCode kUpperY = 0x59;
constexpr KeyCode kLowerY = 0x79;
constexpr KeyCode kUpperN = 0x4E;
constexpr KeyCode kLowerN = 0x6E;

constexpr FixedText kYesNo{"[YES/NO]"};
constexpr FixedText kEndQuestion{" \x8F\x49\x97\xB9"};  // " 終了"
constexpr FixedText<79> kBlankLine{};

// Offsets from the prompt's column: YES in +1..+3, NO in +5..+6.
constexpr int32_t kYesFrom = 1;
constexpr int32_t kYesTo = 3;
constexpr int32_t kNoFrom = 5;
constexpr int32_t kNoTo = 6;

}  // namespace

Prompts::Prompts(console::Console& console, hardcopy::HardCopy& hard_copy)
    : console_(console), hard_copy_(hard_copy) {}

void Prompts::showChoice(int32_t row, int32_t column, bool yes) {
  const int32_t plain_from = column + (yes ? kNoFrom : kYesFrom);
  const int32_t plain_to = column + (yes ? kNoTo : kYesTo);
  const int32_t reverse_from = column + (yes ? kYesFrom : kNoFrom);
  const int32_t reverse_to = column + (yes ? kYesTo : kNoTo);
  console_.txtAttrBox(row, row, plain_from, plain_to, 0, 0, 0, 0, kPromptColour);
  console_.txtAttrBox(row, row, reverse_from, reverse_to, 0, 1, 0, 0, kPromptColour);
}

// Y and N count only as one-byte characters: the trail byte of a double-byte character can be
// 59h or 4Eh (ズ is 83h 59h) and must not answer the question.
Prompts::Step Prompts::step(bool yes, int32_t kind, KeyCode key) {
  const bool letter = kind == console::kKindByte;
  if (key == console::KEY_RETURN) {
    return {Step::Outcome::kAnswer, yes ? kUpperY : kUpperN};
  }
  if (key == console::KEY_ESC) {
    return yes ? Step{Step::Outcome::kSelectNo} : Step{Step::Outcome::kAnswer, console::KEY_ESC};
  }
  if (letter && (key == kUpperY || key == kLowerY)) {
    return yes ? Step{Step::Outcome::kAnswer, key} : Step{Step::Outcome::kSelectYes};
  }
  if (letter && (key == kUpperN || key == kLowerN)) {
    return yes ? Step{Step::Outcome::kSelectNo} : Step{Step::Outcome::kAnswer, key};
  }
  if (key == console::KEY_LEFT || key == console::KEY_RIGHT || key == console::KEY_TAB) {
    return {yes ? Step::Outcome::kSelectNo : Step::Outcome::kSelectYes};
  }
  if (key == console::KEY_COPY) {
    return {Step::Outcome::kCopy};
  }
  return {Step::Outcome::kNothing};
}

void Prompts::uiYesNo(int32_t row, int32_t column, int32_t& answer) {
  console_.txtCursor(console::kCursorHidden);
  console_.txtPrint(row, column, kYesNo, kPromptColour, 0);
  bool yes = answer != kUpperN;
  showChoice(row, column, yes);
  for (;;) {
    int32_t kind = 0;
    int32_t shift = 0;
    KeyCode key = 0;
    console_.kbGetKey(kind, shift, key);
    const Step next = step(yes, kind, key);
    switch (next.outcome) {
      case Step::Outcome::kAnswer:
        answer = next.answer;
        return;
      case Step::Outcome::kSelectYes:
      case Step::Outcome::kSelectNo:
        yes = next.outcome == Step::Outcome::kSelectYes;
        showChoice(row, column, yes);
        break;
      case Step::Outcome::kCopy:
        hard_copy_.hardCopy();
        break;
      case Step::Outcome::kNothing:
        break;
    }
  }
}

void Prompts::uiConfirmExit(int32_t& go_on) {
  for (;;) {
    int32_t lines = 0;
    console_.conLines(lines);
    if (lines == 0) {
      lines = kLinesWhenUnknown;
    }
    console_.txtSetDevice(console::kDeviceScreen);
    console_.txtPrint(lines, 1, kEndQuestion, kPromptColour, 0);
    int32_t answer = kUpperY;
    uiYesNo(lines, kAnswerColumn, answer);
    console_.txtPrint(lines, 1, kBlankLine, kPromptColour, 0);
    // Only a plain Y or N ends the question; y, n and ESC put it up again.
    if (answer == kUpperY) {
      go_on = 0;
      console_.txtCursor(kCursorShown);
      console_.conEnd();
      return;
    }
    if (answer == kUpperN) {
      go_on = 1;
      return;
    }
  }
}

}  // namespace yomitas::ui
