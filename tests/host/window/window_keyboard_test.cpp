// The window's keyboard without a window: SDL's text events from an input method go into the key
// buffer as a front-end processor types them, and what does not fit waits, whole characters only.
#include "host/window/window_keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sjis.h"

namespace yomitas::host {
namespace {

using platform::KeyEntry;

SDL_Event textEvent(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event keyDown(SDL_Scancode scancode, SDL_Keycode sym) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  return event;
}

TEST(WindowKeyboard, InputMethodTextBeyondTheBufferWaitsAndNeverSplitsAPair) {
  platform::VirtualClock clock;
  platform::Machine machine(platform::MachineSettings{}, clock);
  auto& buffer = machine.keyboard();
  WindowKeyboard keyboard;

  // 15 bytes fill all but one entry; the next kana needs two.
  EXPECT_TRUE(keyboard.handle(textEvent("Aあいうえおかき"), machine));
  EXPECT_EQ(buffer.size(), 15u);
  keyboard.handle(textEvent("く"), machine);
  keyboard.handle(keyDown(SDL_SCANCODE_Z, SDLK_z), machine);
  keyboard.handle(textEvent("z"), machine);  // a key typed meanwhile comes after the text
  EXPECT_EQ(buffer.size(), 15u) << "no lead byte without room for its trail";
  EXPECT_FALSE(keyboard.typeWaiting(machine)) << "nothing was taken, so nothing more fits";

  std::vector<KeyEntry> taken;
  while (const auto key = buffer.take()) {
    taken.push_back(*key);
    keyboard.typeWaiting(machine);
    if (!taken.empty() && platform::isSjisLead(taken.back().character)) {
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
}

}  // namespace
}  // namespace yomitas::host
