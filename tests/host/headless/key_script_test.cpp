// The key script: every kind of token read into its step, and malformed scripts refused with the
// line and column of the token at fault.
#include "host/headless/key_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace yomitas::host {
namespace {

namespace scan = platform::scan;

// Each script goes through parseKeyScript whole, and the list it returns must equal the expected
// one in number, kind and order of steps. The cases are independent, so a new token kind needs
// only a new row.
TEST(KeyScript, EveryTokenKindBecomesItsStep) {
  struct Case {
    std::string name;
    std::string script;
    // One entry for each press or action, not for each token: DOWN*3 is three equal TapKeys, while
    // the empty text in "\"\" RETURN" leaves no entry at all.
    std::vector<ScriptStep> steps;
  };
  // A TapKey row gives key code, character and the code of the held modifier, 0 when there is
  // none. CTRL turns a letter or sign into its control code, so A (0x41) gives 0x01 and [ (0x5B)
  // gives 0x1B, but 1 stays '1'. SHIFT+0 stays '0'. In SHIFT++ the first plus joins and the second
  // is the key. A key code of 0 is a real key, ESC, so it can't be used to mean "no key".
  const std::vector<Case> cases = {
      {"key names with their codes",
       "RETURN ESC\nBS\tTAB SPACE",
       {TapKey{scan::kReturn, 0x0D, 0}, TapKey{scan::kEsc, 0x1B, 0}, TapKey{scan::kBs, 0x08, 0},
        TapKey{scan::kTab, 0x09, 0}, TapKey{scan::kSpace, 0x20, 0}}},
      {"keys without a character",
       "XFER NFER ROLLUP ROLLDOWN INS DEL HOME HELP",
       {TapKey{0x35, 0, 0}, TapKey{0x51, 0, 0}, TapKey{0x36, 0, 0}, TapKey{0x37, 0, 0},
        TapKey{0x38, 0, 0}, TapKey{0x39, 0, 0}, TapKey{0x3E, 0, 0}, TapKey{0x3F, 0, 0}}},
      {"arrows, STOP, COPY and function keys",
       "UP LEFT RIGHT DOWN STOP COPY F1 F10",
       {TapKey{0x3A, 0, 0}, TapKey{0x3B, 0, 0}, TapKey{0x3C, 0, 0}, TapKey{0x3D, 0, 0},
        TapKey{0x60, 0, 0}, TapKey{0x61, 0, 0}, TapKey{0x62, 0, 0}, TapKey{0x6B, 0, 0}}},
      {"a repeat count", "DOWN*3", {TapKey{0x3D, 0, 0}, TapKey{0x3D, 0, 0}, TapKey{0x3D, 0, 0}}},
      {"modifiers, with a repeat",
       "SHIFT+TAB CTRL+DEL*2",
       {TapKey{0x0F, 0x09, scan::kShift}, TapKey{0x39, 0, scan::kCtrl},
        TapKey{0x39, 0, scan::kCtrl}}},
      {"modifiers with the keys of the JIS layout, named by a character they type",
       "CTRL+A CTRL+c SHIFT+1 SHIFT+a SHIFT+0 CTRL+[ CTRL+@ CTRL+1 SHIFT++",
       {TapKey{0x1D, 0x01, scan::kCtrl}, TapKey{0x2B, 0x03, scan::kCtrl},
        TapKey{0x01, '!', scan::kShift}, TapKey{0x1D, 'A', scan::kShift},
        TapKey{0x0A, '0', scan::kShift}, TapKey{0x1B, 0x1B, scan::kCtrl},
        TapKey{0x1A, 0x00, scan::kCtrl}, TapKey{0x01, '1', scan::kCtrl},
        TapKey{0x26, '+', scan::kShift}}},
      {"a UTF-8 byte-order mark at the start is skipped",
       "\xEF\xBB\xBFRETURN",
       {TapKey{0x1C, 0x0D, 0}}},
      {"ASCII text with escapes",
       R"("A:\\ECHO \"x\"")",
       {TypeText{{'A', ':', 0x5C, 'E', 'C', 'H', 'O', ' ', '"', 'x', '"'}}}},
      {"yen sign, half-width katakana and kanji", "\"¥ｱ漢\"", {TypeText{{0x5C, 0xB1, 0x8A, 0xBF}}}},
      {"an empty text types nothing", "\"\" RETURN", {TapKey{0x1C, 0x0D, 0}}},
      {"held keys",
       "HOLD COPY HOLD SHIFT RELEASE COPY",
       {HoldKey{0x61, 0}, HoldKey{scan::kShift, 0}, ReleaseKey{0x61}}},
      {"mouse",
       "MOUSE LEFT MOUSE RIGHT MOUSE BOTH MOUSE MOVE -5 +12",
       {MouseClick{true, false}, MouseClick{false, true}, MouseClick{true, true},
        MouseMove{-5, 12}}},
      {"waits and snapshots", "WAIT 1500 SNAP start-1_a", {Wait{1500}, Snap{"start-1_a"}}},
      {"comments and blank lines", "# set-up\n\n  RETURN # confirm\n#\n", {TapKey{0x1C, 0x0D, 0}}},
      {"a comment ends a word", "ESC#no space", {TapKey{0x00, 0x1B, 0}}},
  };
  for (const Case& c : cases) {
    // Caught inside the loop, so that a script refused by mistake is reported under its case name
    // and position and the remaining cases still run.
    try {
      EXPECT_EQ(parseKeyScript(c.script), c.steps) << c.name;
    } catch (const ScriptError& e) {
      ADD_FAILURE() << c.name << ": " << e.line << ":" << e.column << " " << e.what();
    }
  }
}

TEST(KeyScript, MalformedScriptsAreRefusedWithLineAndColumn) {
  struct Case {
    std::string name;
    std::string script;
    int line;
    // Counted from 1 in characters: in "\"漢字\" FOO" the word starts at column 6, though it is the
    // tenth byte. A missing argument is reported where the next token starts, or just past the
    // end, so a lone HOLD gives column 5. Inside a text, a bad escape or a tab is reported at its
    // own place, but an unterminated text or a character without a code at the opening quote.
    int column;
    // Only a part of the message is compared, so wording around it may change without breaking the
    // case.
    std::string message_part;
  };
  // The script with a NUL in it passes its length, 10, because a string built from the bare
  // literal would end at the NUL and lose the B.
  const std::vector<Case> cases = {
      {"unknown key", "RETURN\n  RETUNR", 2, 3, "unknown key name \"RETUNR\""},
      {"lower-case key name", "esc", 1, 1, "unknown key name"},
      {"column counts characters, not bytes", "\"漢字\" FOO", 1, 6, "unknown key name"},
      {"repeat count zero", "UP*0", 1, 1, "repeat count"},
      {"repeat count not a number", "UP*x", 1, 1, "repeat count"},
      {"modifier with a modifier", "SHIFT+CTRL", 1, 1, "modifier"},
      {"modifier with an unknown key", "CTRL+QQ", 1, 1, "unknown key name \"QQ\""},
      {"modifier with a character off the keyboard", "SHIFT+\xC3\xA9", 1, 1, "unknown key name"},
      {"a word of 256 characters is read whole", "RETURN " + std::string(256, 'X'), 1, 8,
       "unknown key name \"" + std::string(40, 'X') + "...\""},
      {"one of 257 is too long", "RETURN " + std::string(257, 'X'), 1, 8,
       "a word of more than 256 characters"},
      {"a runaway token is cut in the message", std::string(10000, 'X'), 1, 1,
       "\"" + std::string(40, 'X') + "...\""},
      {"after a byte-order mark the columns start anew", "\xEF\xBB\xBF  FOO", 1, 3,
       "unknown key name \"FOO\""},
      {"HOLD at the end", "HOLD", 1, 5, "HOLD needs a key name"},
      {"HOLD with a text", "HOLD \"a\"", 1, 6, "HOLD needs a key name"},
      {"RELEASE of nothing known", "RELEASE X", 1, 9, "unknown key name"},
      {"MOUSE with nothing known", "MOUSE MIDDLE", 1, 7, "MOUSE needs"},
      {"MOUSE MOVE with one number", "MOUSE MOVE 3", 1, 13, "MOUSE MOVE needs"},
      {"MOUSE MOVE with a word", "MOUSE MOVE 3 up", 1, 14, "MOUSE MOVE needs"},
      {"MOUSE MOVE beyond its range says the range", "MOUSE MOVE 0 -10001", 1, 14,
       "from -10000 to 10000"},
      {"a NUL in a word is shown readably", std::string("RETURN A\0B", 10), 1, 8,
       "unknown key name \"A\\0B\""},
      {"other control characters too", "A\x01\x7F", 1, 1, "unknown key name \"A\\x01\\x7F\""},
      {"WAIT without a number", "WAIT\nRETURN", 2, 1, "WAIT needs"},
      {"WAIT below zero", "WAIT -1", 1, 6, "WAIT needs"},
      {"WAIT longer than a day says the limit", "WAIT 86400001", 1, 6, "at most 86400000 ms"},
      {"SNAP of the end-of-run name", "RETURN SNAP final", 1, 13, "SNAP final is taken"},
      {"SNAP with a path", "SNAP ../x", 1, 6, "SNAP needs"},
      {"unterminated text", "RETURN \"abc\nESC", 1, 8, "unterminated string"},
      {"unknown escape", "\"a\\n\"", 1, 3, "unknown escape"},
      {"a tab inside a text", "\"a\tb\"", 1, 3, "control character"},
      {"a character with no Shift-JIS code", "\"😀\"", 1, 1, "no Shift-JIS code"},
      {"invalid UTF-8", "RETURN\nESC \xFF", 2, 5, "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    try {
      parseKeyScript(c.script);
      // Reached only if nothing was thrown. ADD_FAILURE records the failure and goes on, so the
      // next case still runs.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, c.line) << c.name;
      EXPECT_EQ(e.column, c.column) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

// A source of `total` bytes of `pattern` repeated, counting what has been read from it.
struct RepeatedBytes {
  // Must not be empty, since its size is the divisor that picks each byte.
  std::string pattern;
  std::size_t total = 0;
  // Kept from call to call, so it is both the count the tests check and the place in the pattern.
  // With a 7-byte pattern and a 10-byte buffer, the second call starts at 10 % 7 = 3.
  std::size_t read = 0;
  std::size_t operator()(std::span<char> buffer) {
    std::size_t count = 0;
    // Ends at a full buffer or at the total, whichever comes first. Once the total is reached the
    // count returned is 0, which marks the end of the source.
    for (; count < buffer.size() && read < total; ++count, ++read)
      buffer[count] = pattern[read % pattern.size()];
    return count;
  }
};

// The script is read as its steps are asked for and a fault is found as soon as its token is
// read: a script of any length needs no more than a few pieces of it in memory.
TEST(KeyScriptReader, ReadsOnlyWhatTheStepsAskedForNeedAndStopsAtTheFirstFault) {
  constexpr std::size_t kHundredMegabytes = 100u << 20;
  RepeatedBytes waits{"WAIT 0\n", kHundredMegabytes};
  // The source is captured by reference so that the reads are counted in the object checked below.
  KeyScriptReader reader([&waits](std::span<char> buffer) { return waits(buffer); });
  for (int step = 0; step < 1000; ++step) {
    // An ASSERT, so that the first wrong step ends the test instead of failing up to a thousand
    // times.
    ASSERT_EQ(reader.next(), ScriptStep(Wait{0})) << step;
  }
  // The steps themselves take 7,000 bytes; the rest of the bound leaves room for reading ahead in
  // pieces.
  EXPECT_LE(waits.read, 16384u) << "1,000 steps of 7 bytes each need no more than a few pieces";

  // Built with a count because the literal "\0" would convert to an empty string, and the pattern
  // needs at least one byte.
  RepeatedBytes zeros{std::string(1, '\0'), kHundredMegabytes};
  KeyScriptReader faulty([&zeros](std::span<char> buffer) { return zeros(buffer); });
  try {
    faulty.next();
    ADD_FAILURE() << "a script of zeros was accepted";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line, 1);
    EXPECT_EQ(e.column, 1);
    // Compared whole, not in part: the cut is made after 40 characters of the script, each then
    // shown as the two characters \0, so 80 characters stand before the dots.
    EXPECT_EQ(
        std::string(e.what()), "a word of more than 256 characters: \"" + [] {
          std::string shown;
          for (int i = 0; i < 40; ++i)
            shown += "\\0";
          return shown;
        }() + "...\"");
  }
  EXPECT_LE(zeros.read, 16384u) << "the fault is found in the first piece";
}

// However the bytes come, a byte at a time or in pieces that split a character, the steps are
// the ones the whole text gives: the reader reads until it has what it needs.
TEST(KeyScriptReader, ACharacterSplitAcrossReadsIsReadWhole) {
  // Every kanji and kana here takes three bytes in UTF-8, after a one-byte quote. Pieces of 2
  // split the first kanji; pieces of 4 end evenly once, then split the first half-width kana.
  const std::string script = "\"漢字ｶﾅ\" RETURN\n\"ア\" SNAP a";
  const std::vector<ScriptStep> whole = parseKeyScript(script);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4}}) {
    // Lives outside the lambda, which moves it on at each read, and starts again at 0 for each
    // piece size.
    std::size_t at = 0;
    KeyScriptReader reader([&](std::span<char> buffer) {
      // The last term keeps the copy inside the script and makes the count 0 once all of it has
      // been handed out.
      const std::size_t count = std::min({piece, buffer.size(), script.size() - at});
      std::copy_n(script.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
      at += count;
      return count;
    });
    std::vector<ScriptStep> steps;
    try {
      // An empty result from next() is the normal end of the script; a fault leaves the loop by
      // exception instead.
      while (auto step = reader.next()) {
        steps.push_back(std::move(*step));
      }
    } catch (const ScriptError& e) {
      ADD_FAILURE() << piece << " bytes a read: " << e.line << ":" << e.column << " " << e.what();
    }
    // Also run after a caught fault, when it shows how far the steps got.
    EXPECT_EQ(steps, whole) << piece << " bytes a read";
  }
}

}  // namespace
}  // namespace yomitas::host
