// The host keyboard with no front end: every host key of the key map and the characters the file
// chooser takes reach the key buffer and the key-state table with the PC-98's codes; a quick tap
// is seen for a pump, a held key repeats, focus loss lets go of everything, CTRL+letter types its
// control code, and input-method text waits for room and never splits a double-byte character.
#include "host/keys/host_keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/sjis.h"

namespace yomitas::host {
namespace {

using platform::KeyEntry;

struct Rig {
  Rig() : machine(platform::MachineSettings{}, clock) {
    machine.setVector(0x23, [this] { return ++breaks, uint8_t{0}; });
    machine.setVector(0x05, [this] { return ++copies, uint8_t{0}; });
  }
  bool send(const HostKeyEvent& event) { return keyboard.handle(event, machine); }
  bool held(uint8_t scan_code) const { return machine.keyboard().held(scan_code); }
  // The scan codes held, as numbers so that a failure prints them so.
  std::vector<int> allHeld() const {
    std::vector<int> scan_codes;
    for (int scan_code = 0; scan_code < 0x80; ++scan_code) {
      if (held(static_cast<uint8_t>(scan_code)))
        scan_codes.push_back(scan_code);
    }
    return scan_codes;
  }
  std::vector<KeyEntry> takeAll() {
    std::vector<KeyEntry> keys;
    while (const auto key = machine.keyboard().take())
      keys.push_back(*key);
    return keys;
  }
  platform::VirtualClock clock;
  platform::Machine machine;
  HostKeyboard keyboard;
  int breaks = 0;
  int copies = 0;
};

// Host usages the cases press: the keypad, letters and digits as on a JIS (106-key) keyboard.
constexpr HidUsage kLeftShift = 0xE1;
constexpr HidUsage kLeftCtrl = 0xE0;
constexpr HidUsage kDownArrow = 0x51;
constexpr HidUsage kLetterA = 0x04;
constexpr HidUsage kLetterC = 0x06;
constexpr HidUsage kLetterZ = 0x1D;

enum class Raises { kNothing, kBreak, kCopy };

struct KeyCase {
  const char* name;
  HidUsage usage;
  const char* text;  // the character the host's layout types with the key, or none
  bool with_shift;   // SHIFT held on the host (and so on the PC-98) first
  uint8_t scan;
  uint8_t character;
  bool buffered;  // whether the key has a key-buffer entry (STOP, COPY, SHIFT, CTRL have none)
  Raises raises = Raises::kNothing;
};

constexpr KeyCase kKeys[] = {
    // The keys of their own, by physical key.
    {"Return", 0x28, nullptr, false, 0x1C, 0x0D, true},
    {"keypad Enter", 0x58, nullptr, false, 0x1C, 0x0D, true},
    {"Esc", 0x29, nullptr, false, 0x00, 0x1B, true},
    {"Backspace", 0x2A, nullptr, false, 0x0E, 0x08, true},
    {"Tab", 0x2B, nullptr, false, 0x0F, 0x09, true},
    {"Up", 0x52, nullptr, false, 0x3A, 0x00, true},
    {"Left", 0x50, nullptr, false, 0x3B, 0x00, true},
    {"Right", 0x4F, nullptr, false, 0x3C, 0x00, true},
    {"Down", 0x51, nullptr, false, 0x3D, 0x00, true},
    {"SHIFT+Down, the chooser's half page", 0x51, nullptr, true, 0x3D, 0x00, true},
    {"SHIFT+Up, the chooser's half page back", 0x52, nullptr, true, 0x3A, 0x00, true},
    {"Insert as INS", 0x49, nullptr, false, 0x38, 0x00, true},
    {"Delete as DEL", 0x4C, nullptr, false, 0x39, 0x00, true},
    {"Home as HOME/CLR", 0x4A, nullptr, false, 0x3E, 0x00, true},
    {"End as HELP", 0x4D, nullptr, false, 0x3F, 0x00, true},
    {"Page Down as ROLL UP", 0x4E, nullptr, false, 0x36, 0x00, true},
    {"Page Up as ROLL DOWN", 0x4B, nullptr, false, 0x37, 0x00, true},
    {"Pause as STOP", 0x48, nullptr, false, 0x60, 0x00, false, Raises::kBreak},
    {"Print Screen as COPY", 0x46, nullptr, false, 0x61, 0x00, false, Raises::kCopy},
    {"F12 as COPY", 0x45, nullptr, false, 0x61, 0x00, false, Raises::kCopy},
    {"F1", 0x3A, nullptr, false, 0x62, 0x00, true},
    {"F2", 0x3B, nullptr, false, 0x63, 0x00, true},
    {"F3", 0x3C, nullptr, false, 0x64, 0x00, true},
    {"F4", 0x3D, nullptr, false, 0x65, 0x00, true},
    {"F5", 0x3E, nullptr, false, 0x66, 0x00, true},
    {"F6", 0x3F, nullptr, false, 0x67, 0x00, true},
    {"F7", 0x40, nullptr, false, 0x68, 0x00, true},
    {"F8", 0x41, nullptr, false, 0x69, 0x00, true},
    {"F9", 0x42, nullptr, false, 0x6A, 0x00, true},
    {"F10", 0x43, nullptr, false, 0x6B, 0x00, true},
    {"Henkan as XFER", 0x8A, nullptr, false, 0x35, 0x00, true},
    {"Muhenkan as NFER", 0x8B, nullptr, false, 0x51, 0x00, true},
    {"left Shift", 0xE1, nullptr, false, 0x70, 0x00, false},
    {"right Shift", 0xE5, nullptr, false, 0x70, 0x00, false},
    {"left Ctrl", 0xE0, nullptr, false, 0x74, 0x00, false},
    {"right Ctrl", 0xE4, nullptr, false, 0x74, 0x00, false},
    // Character keys: the text the host types, with the scan code of the JIS key for it.
    {"Space", 0x2C, " ", false, 0x34, 0x20, true},
    {"a", 0x04, "a", false, 0x1D, 'a', true},
    {"SHIFT+z as Z", 0x1D, "Z", true, 0x29, 'Z', true},
    {"1", 0x1E, "1", false, 0x01, '1', true},
    {"0", 0x27, "0", false, 0x0A, '0', true},
    {"backslash (the yen key)", 0x89, "\\", false, 0x0D, '\\', true},
    {":", 0x34, ":", false, 0x27, ':', true},
    {".", 0x37, ".", false, 0x31, '.', true},
    {"-", 0x2D, "-", false, 0x0B, '-', true},
    {"_", 0x87, "_", true, 0x33, '_', true},
    {"!", 0x1E, "!", true, 0x01, '!', true},
    {"#", 0x20, "#", true, 0x03, '#', true},
    {"$", 0x21, "$", true, 0x04, '$', true},
    {"%", 0x22, "%", true, 0x05, '%', true},
    {"&", 0x23, "&", true, 0x06, '&', true},
    {"(", 0x25, "(", true, 0x08, '(', true},
    {")", 0x26, ")", true, 0x09, ')', true},
    {"{", 0x30, "{", true, 0x1B, '{', true},
    {"}", 0x32, "}", true, 0x28, '}', true},
    {"^", 0x2E, "^", false, 0x0C, '^', true},
    {"@", 0x2F, "@", false, 0x1A, '@', true},
};

TEST(HostKeyboard, EveryKeyGivesItsPc98CodesWhileDownAndLetsGoWhenUp) {
  for (const KeyCase& key : kKeys) {
    SCOPED_TRACE(key.name);
    Rig rig;
    if (key.with_shift)
      rig.send(HostKeyDown{.usage = kLeftShift});
    rig.send(HostKeyDown{.usage = key.usage});
    if (key.text != nullptr) {
      EXPECT_TRUE(rig.send(HostText{key.text}));
    }

    std::vector<int> held = {key.scan};
    if (key.with_shift)
      held.push_back(0x70);
    EXPECT_EQ(rig.allHeld(), held);
    const std::vector<KeyEntry> entries = {{key.scan, key.character}};
    EXPECT_EQ(rig.takeAll(), key.buffered ? entries : std::vector<KeyEntry>{});
    EXPECT_EQ(rig.breaks, key.raises == Raises::kBreak ? 1 : 0);
    EXPECT_EQ(rig.copies, key.raises == Raises::kCopy ? 1 : 0);

    rig.keyboard.startPump(rig.machine);
    EXPECT_TRUE(rig.send(HostKeyUp{key.usage}));
    if (key.with_shift)
      rig.send(HostKeyUp{kLeftShift});
    EXPECT_EQ(rig.allHeld(), std::vector<int>{});
  }
}

// Every other physical key is a character key at most: alone it gives nothing until its text
// comes, so a front end's text for it is not typed twice.
TEST(HostKeyboard, AKeyOutsideTheMapGivesNothingBeforeItsText) {
  std::set<HidUsage> mapped;
  for (const KeyCase& key : kKeys) {
    if (key.text == nullptr)
      mapped.insert(key.usage);
  }
  for (int usage = 0; usage < 0x100; ++usage) {
    if (mapped.contains(static_cast<HidUsage>(usage)))
      continue;
    SCOPED_TRACE(usage);
    Rig rig;
    EXPECT_FALSE(rig.send(HostKeyDown{.usage = static_cast<HidUsage>(usage)}));
    EXPECT_EQ(rig.allHeld(), std::vector<int>{});
    EXPECT_FALSE(rig.machine.keyboard().waiting());
  }
}

// STOP and COPY have no key-buffer entry: the program sees them only in the key-state table. A
// tap whose press and release come in one pump stays down until the next one starts.
TEST(HostKeyboard, AKeyTappedWithinOnePumpIsDownUntilTheNext) {
  Rig rig;
  rig.send(HostKeyDown{.usage = 0x46});  // Print Screen
  rig.send(HostKeyUp{0x46});
  EXPECT_TRUE(rig.held(0x61)) << "COPY down after the pump it was tapped in";
  EXPECT_TRUE(rig.keyboard.startPump(rig.machine));
  EXPECT_FALSE(rig.held(0x61)) << "and up once the next starts";
  EXPECT_FALSE(rig.keyboard.startPump(rig.machine)) << "nothing left to let go";

  // Tapped, then down again before the release came due: the new press holds it.
  rig.send(HostKeyDown{.usage = 0x48});  // Pause
  rig.send(HostKeyUp{0x48});
  rig.send(HostKeyDown{.usage = 0x48});
  rig.keyboard.startPump(rig.machine);
  EXPECT_TRUE(rig.held(0x60));
  EXPECT_EQ(rig.breaks, 2);
}

// Held keys repeat into the buffer at the host's rate with the table bit kept; STOP, COPY and the
// shift keys have nothing to repeat. Two host keys for one PC-98 key hold it until both are up.
TEST(HostKeyboard, AHeldKeyRepeatsAndStaysDownWhileAnyOfItsHostKeysIs) {
  Rig rig;
  rig.send(HostKeyDown{.usage = kDownArrow});
  rig.send(HostKeyDown{.usage = kDownArrow, .repeat = true});
  rig.send(HostKeyDown{.usage = kLetterA});
  rig.send(HostText{"a"});
  rig.send(HostKeyDown{.usage = kLetterA, .repeat = true});
  rig.send(HostText{"a"});
  rig.send(HostKeyDown{.usage = 0x46});  // Print Screen
  rig.send(HostKeyDown{.usage = 0x46, .repeat = true});
  rig.send(HostKeyDown{.usage = kLeftShift});
  rig.send(HostKeyDown{.usage = kLeftShift, .repeat = true});
  EXPECT_EQ(rig.takeAll(),
            (std::vector<KeyEntry>{{0x3D, 0x00}, {0x3D, 0x00}, {0x1D, 'a'}, {0x1D, 'a'}}));
  EXPECT_EQ(rig.allHeld(), (std::vector<int>{0x1D, 0x3D, 0x61, 0x70}));
  EXPECT_EQ(rig.copies, 1) << "a repeat is no new press";

  rig.keyboard.startPump(rig.machine);
  rig.send(HostKeyDown{.usage = 0x28});  // Return
  rig.send(HostKeyDown{.usage = 0x58});  // keypad Enter
  rig.keyboard.startPump(rig.machine);
  rig.send(HostKeyUp{0x28});
  EXPECT_TRUE(rig.held(0x1C)) << "keypad Enter still holds RETURN";
  rig.send(HostKeyUp{0x58});
  EXPECT_FALSE(rig.held(0x1C));
}

// Losing the focus, the front end hears of no more key-ups: every key held or tapped goes up,
// and a character key's text still to come is typed as text, holding nothing.
TEST(HostKeyboard, FocusLostLetsGoOfEverything) {
  Rig rig;
  rig.send(HostKeyDown{.usage = kLeftShift});
  rig.send(HostKeyDown{.usage = kDownArrow});
  rig.send(HostKeyDown{.usage = 0x45});  // F12, tapped
  rig.send(HostKeyUp{0x45});
  rig.send(HostKeyDown{.usage = kLetterA});
  EXPECT_FALSE(rig.send(HostFocusLost{}));
  EXPECT_EQ(rig.allHeld(), std::vector<int>{});
  rig.takeAll();
  rig.send(HostText{"a"});
  EXPECT_EQ(rig.takeAll(), (std::vector<KeyEntry>{{0x1D, 'a'}}));
  EXPECT_EQ(rig.allHeld(), std::vector<int>{});
  EXPECT_FALSE(rig.send(HostKeyUp{kDownArrow})) << "a key let go already is up";
}

// A character key's text comes at once after its key-down; after any other event it is text
// typed, not the key's: in the buffer, but nothing held.
TEST(HostKeyboard, AKeysTextAfterAnotherEventHoldsNothing) {
  Rig rig;
  rig.send(HostKeyDown{.usage = kLetterA});
  rig.send(HostOtherEvent{});
  EXPECT_TRUE(rig.send(HostText{"a"}));
  EXPECT_EQ(rig.takeAll(), (std::vector<KeyEntry>{{0x1D, 'a'}}));
  EXPECT_EQ(rig.allHeld(), std::vector<int>{});
}

// With CTRL the host gives no text: the key's letter types its control code on the letter's JIS
// key, and CTRL+C is a break too. Without CTRL the letter waits for its text.
TEST(HostKeyboard, CtrlAndALetterTypeItsControlCode) {
  Rig rig;
  rig.send(HostKeyDown{.usage = kLeftCtrl, .ctrl = true});
  EXPECT_TRUE(rig.send(HostKeyDown{.usage = kLetterA, .ctrl = true, .letter = 'a'}));
  EXPECT_TRUE(
      rig.send(HostKeyDown{.usage = kLetterA, .repeat = true, .ctrl = true, .letter = 'a'}));
  EXPECT_TRUE(rig.send(HostKeyDown{.usage = kLetterC, .ctrl = true, .letter = 'c'}));
  EXPECT_EQ(rig.takeAll(), (std::vector<KeyEntry>{{0x1D, 0x01}, {0x1D, 0x01}, {0x2B, 0x03}}));
  EXPECT_EQ(rig.allHeld(), (std::vector<int>{0x1D, 0x2B, 0x74}));
  EXPECT_EQ(rig.breaks, 1);

  EXPECT_FALSE(rig.send(HostKeyDown{.usage = kLetterZ, .letter = 'z'}));
  EXPECT_FALSE(rig.machine.keyboard().waiting());
  rig.send(HostText{"z"});
  EXPECT_EQ(rig.takeAll(), (std::vector<KeyEntry>{{0x29, 'z'}}));
}

TEST(HostKeyboard, InputMethodTextBeyondTheBufferWaitsAndNeverSplitsAPair) {
  Rig rig;
  auto& buffer = rig.machine.keyboard();

  // 15 bytes fill all but one entry; the next kana needs two.
  EXPECT_TRUE(rig.send(HostText{"Aあいうえおかき"}));
  EXPECT_EQ(buffer.size(), 15u);
  rig.send(HostText{"く"});
  rig.send(HostKeyDown{.usage = kLetterZ, .letter = 'z'});
  rig.send(HostText{"z"});  // a key typed meanwhile comes after the text
  EXPECT_EQ(buffer.size(), 15u) << "no lead byte without room for its trail";
  EXPECT_FALSE(rig.keyboard.typeWaiting(rig.machine)) << "nothing was taken, so nothing fits";

  std::vector<KeyEntry> taken;
  while (const auto key = buffer.take()) {
    taken.push_back(*key);
    rig.keyboard.typeWaiting(rig.machine);
    if (platform::isSjisLead(taken.back().character)) {
      ASSERT_TRUE(buffer.waiting()) << "a lead byte's trail is in the buffer with it";
    }
  }
  const std::vector<uint8_t> sjis = {'A',  0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4, 0x82, 0xA6,
                                     0x82, 0xA8, 0x82, 0xA9, 0x82, 0xAB, 0x82, 0xAD, 'z'};
  ASSERT_EQ(taken.size(), sjis.size());
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const uint8_t scan_code = sjis[i] == 'A' ? 0x1D : sjis[i] == 'z' ? 0x29 : 0x00;
    EXPECT_EQ(taken[i], (KeyEntry{scan_code, sjis[i]})) << "entry " << i;
  }
  EXPECT_EQ(rig.allHeld(), std::vector<int>{}) << "text behind other text holds no key";
}

}  // namespace
}  // namespace yomitas::host
