// The window under a private Xvfb: a real window shows a known machine state exactly as the
// headless PNG, scaled; keys sent to it reach the key buffer and the key-state table with the
// right codes, a quick tap of COPY as well; an X error about a message to a window that is gone
// ends nothing; and with no display the window refuses at once, naming --headless.
#include "host/window/window.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/screen/dumps.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/run_program.h"
#include "host/window/window_front_end.h"
#include "support/environment.h"
#include "support/test_folder.h"
#include "support/xvfb_server.h"
#include "viewer/system.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace yomitas::host {
namespace {

using platform::KeyEntry;
using platform::Machine;

using testing::Environment;

// A screen with something in every layer: graphics in four palette colours, plain, reverse and
// underlined text in several colours on a 20-line screen, no cursor and nothing blinking.
void paintKnownState(Machine& m) {
  m.out8(0x6A, 1);
  for (int index = 1; index < 4; ++index) {
    m.out8(0xA8, static_cast<uint8_t>(index));
    m.out8(0xAA, static_cast<uint8_t>(index * 4));
    m.out8(0xAC, static_cast<uint8_t>(15 - index));
    m.out8(0xAE, static_cast<uint8_t>(index * 5));
  }
  for (int k = 0; k < 2; ++k) {
    auto plane = m.graphicsVram().accessPlane(k);
    for (int at = 0; at < platform::GraphicsVram::kPlaneBytes; ++at) {
      plane[static_cast<std::size_t>(at)] = static_cast<uint8_t>((at * (k + 3)) & 0xFF);
    }
  }
  auto& text = m.textVram();
  text.setLineCount(20);
  text.setCursorVisible(false);
  const std::string words = "YOMITAS window test";
  for (std::size_t i = 0; i < words.size(); ++i) {
    const int cell = 3 * 80 + 10 + static_cast<int>(i);
    text.setCharWord(cell, static_cast<uint8_t>(words[i]));
    text.setAttrWord(cell, static_cast<uint16_t>(i < 7 ? 0xC5 : (i < 14 ? 0x29 : 0x81)));
  }
}

// Counts the window's pixels that differ from the composite scaled by 2.
int mismatchesWithComposite(Display* display, unsigned long window,
                            const std::vector<uint8_t>& rgb) {
  XImage* image = XGetImage(display, window, 0, 0, 1280, 800, AllPlanes, ZPixmap);
  if (image == nullptr)
    return -1;
  int mismatches = 0;
  for (int y = 0; y < 800; ++y) {
    for (int x = 0; x < 1280; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const auto at = static_cast<std::size_t>(((y / 2) * 640 + x / 2) * 3);
      const unsigned long expected = static_cast<unsigned long>(rgb[at]) << 16 |
                                     static_cast<unsigned long>(rgb[at + 1]) << 8 | rgb[at + 2];
      mismatches += (pixel & 0xFFFFFF) != expected ? 1 : 0;
    }
  }
  XDestroyImage(image);
  return mismatches;
}

// Idles until the condition holds or about ten seconds have passed on the real clock.
template <class Condition>
bool idleUntil(Machine& m, Condition condition) {
  const int64_t until_ms = m.clock().nowMs() + 10000;
  while (!condition()) {
    if (m.clock().nowMs() > until_ms)
      return false;
    m.idle();
  }
  return true;
}

TEST(Window, ShowsTheHeadlessPictureScaledAndItsKeysReachTheMachine) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  Environment environment;
  environment.useXDisplay(xvfb.display());

  platform::RealClock clock;
  Machine machine(platform::MachineSettings{}, clock);
  Window window(WindowSettings{2, false, true, "."}, std::cerr);
  machine.setHost(&window);

  int mismatches = -2;
  std::vector<KeyEntry> keys;
  bool held_seen = false;
  bool release_seen = false;
  const int status = runProgram(machine, [&](Machine& m) {
    paintKnownState(m);
    const auto expected = compositeRgb(m);
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    const unsigned long id = window.x11Window();
    ASSERT_NE(id, 0u);
    // The window is mapped and drawn within a few idles.
    for (int attempt = 0; attempt < 40 && mismatches != 0; ++attempt) {
      m.idle();
      XSync(display, False);
      mismatches = mismatchesWithComposite(display, id, expected);
    }
    XCloseDisplay(display);

    const std::string window_id = std::to_string(id);
    ASSERT_EQ(testing::runProgram({"xdotool", "windowfocus", "--sync", window_id}), 0);
    ASSERT_EQ(testing::runProgram({"xdotool", "key", "Return", "Up", "a", "Prior"}), 0);
    idleUntil(m, [&] { return m.keyboard().size() >= 4; });
    while (const auto key = m.keyboard().take())
      keys.push_back(*key);

    ASSERT_EQ(testing::runProgram({"xdotool", "keydown", "Down"}), 0);
    held_seen = idleUntil(m, [&] { return m.keyboard().held(platform::scan::kDown); });
    ASSERT_EQ(testing::runProgram({"xdotool", "keyup", "Down"}), 0);
    release_seen = idleUntil(m, [&] { return !m.keyboard().held(platform::scan::kDown); });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(mismatches, 0) << "window pixels that differ from the headless PNG scaled by 2";
  EXPECT_EQ(keys, (std::vector<KeyEntry>{{0x1C, 0x0D}, {0x3A, 0x00}, {0x1D, 'a'}, {0x37, 0x00}}))
      << "RETURN, UP, the letter a and Page Up as ROLL DOWN";
  EXPECT_TRUE(held_seen) << "a held key is in the key-state table";
  EXPECT_TRUE(release_seen) << "and leaves it when let go";
}

// COPY and STOP have no key-buffer entry: the program sees them only in the key-state table. Sent
// while the machine is busy, a tap's press and release reach the window together, in one idle;
// the key must then be seen down after that idle and let go after the next.
TEST(Window, AQuickTapOfCopyIsDownForOneIdle) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  Environment environment;
  environment.useXDisplay(xvfb.display());
  platform::RealClock clock;
  Machine machine(platform::MachineSettings{}, clock);
  Window window(WindowSettings{1, false, false, "."}, std::cerr);
  machine.setHost(&window);
  bool typed = false;
  bool down_after_tap = false;
  bool up_after_next = false;
  runProgram(machine, [&](Machine& m) {
    // Nothing blinks, so an idle waits for the keys up to its longest wait, not to a blink.
    m.textVram().setCursorVisible(false);
    const std::string window_id = std::to_string(window.x11Window());
    ASSERT_EQ(testing::runProgram({"xdotool", "windowfocus", "--sync", window_id}), 0);
    // A key with a buffer entry first: when it is in, the window is taking keys.
    ASSERT_EQ(testing::runProgram({"xdotool", "key", "a"}), 0);
    typed = idleUntil(m, [&] { return m.keyboard().size() >= 1; });
    ASSERT_EQ(testing::runProgram({"xdotool", "key", "F12"}), 0);
    m.idle();
    down_after_tap = m.keyboard().held(platform::scan::kCopy);
    m.idle();
    up_after_next = !m.keyboard().held(platform::scan::kCopy);
  });
  EXPECT_TRUE(typed) << "the letter a reached the key buffer";
  EXPECT_TRUE(down_after_tap) << "COPY tapped while the machine was busy is down after one idle";
  EXPECT_TRUE(up_after_next) << "and up after the next";
}

// A request about a window that is gone, sent after the window has closed and SDL has ended, on
// a connection of the test's own: as SDL's wake-up message to its own window can reach the X
// server after the window was destroyed, and its error comes when SDL closes that connection.
struct GoneWindowRequest {
  const char* what;
  void (*send)(Display* display, unsigned long window);
  int status;
  const char* printed;  // a pattern for standard error
};

void sendWakeUp(Display* display, unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.format = 32;
  XSendEvent(display, window, False, NoEventMask, &event);
}

void mapWindow(Display* display, unsigned long window) {
  XMapWindow(display, window);
}

[[noreturn]] void requestOnClosedWindow(const std::string& display_name,
                                        const GoneWindowRequest& request) {
  // Opened before the window, as SDL opens its second connection.
  Display* display = XOpenDisplay(display_name.c_str());
  unsigned long id = 0;
  {
    Window window(WindowSettings{1, false, false, "."}, std::cerr);
    id = window.x11Window();
  }
  if (display == nullptr || id == 0)
    std::_Exit(7);
  request.send(display, id);
  XCloseDisplay(display);  // the request goes out, and its error is handled, here
  std::_Exit(0);
}

TEST(WindowDeathTest, OnlyAMessageToAWindowThatIsGoneIsForgiven) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  Environment environment;
  environment.useXDisplay(xvfb.display());
  // A client of the test's own between the cases: the private server ends with its last one.
  Display* between = XOpenDisplay(xvfb.display().c_str());
  ASSERT_NE(between, nullptr);
  const GoneWindowRequest requests[] = {
      {"a message sent to it", sendWakeUp, 0, "^$"},
      {"mapping it", mapWindow, 1,
       "X Error of failed request: +BadWindow.*Major opcode of failed request: +8"},
  };
  for (const auto& request : requests) {
    EXPECT_EXIT(requestOnClosedWindow(xvfb.display(), request),
                ::testing::ExitedWithCode(request.status), request.printed)
        << request.what;
  }
  XCloseDisplay(between);
}

// Counts the pixels of a window of 400 x 200 that are not the composite fitted into it: halved to
// 320 x 200 (each pixel one of the four it stands for), centred, with black bars beside it.
int mismatchesWithFittedComposite(Display* display, unsigned long window,
                                  const std::vector<uint8_t>& rgb) {
  XImage* image = XGetImage(display, window, 0, 0, 400, 200, AllPlanes, ZPixmap);
  if (image == nullptr)
    return -1;
  const auto composite = [&rgb](int x, int y) {
    const auto at = static_cast<std::size_t>((y * 640 + x) * 3);
    return static_cast<unsigned long>(rgb[at]) << 16 |
           static_cast<unsigned long>(rgb[at + 1]) << 8 | rgb[at + 2];
  };
  int mismatches = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      bool fits = false;
      if (x < 40 || x >= 360) {
        fits = pixel == 0;
      } else {
        const int left = (x - 40) * 2;
        for (int k = 0; k < 4; ++k)
          fits = fits || pixel == composite(left + k % 2, y * 2 + k / 2);
      }
      mismatches += fits ? 0 : 1;
    }
  }
  XDestroyImage(image);
  return mismatches;
}

TEST(Window, AWindowMadeSmallerThanTheScreenShowsAllOfItLetterBoxed) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  Environment environment;
  environment.useXDisplay(xvfb.display());
  platform::RealClock clock;
  Machine machine(platform::MachineSettings{}, clock);
  Window window(WindowSettings{1, false, false, "."}, std::cerr);
  machine.setHost(&window);
  int mismatches = -2;
  runProgram(machine, [&](Machine& m) {
    paintKnownState(m);
    const auto expected = compositeRgb(m);
    Display* display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
    const unsigned long id = window.x11Window();
    ASSERT_NE(id, 0u);
    XResizeWindow(display, id, 400, 200);  // as a window manager or the user would
    XSync(display, False);
    const auto resized = [&] {
      XWindowAttributes attributes;
      return XGetWindowAttributes(display, id, &attributes) != 0 && attributes.width == 400 &&
             attributes.height == 200;
    };
    for (int attempt = 0; attempt < 40 && mismatches != 0; ++attempt) {
      m.idle();
      XSync(display, False);
      if (resized())
        mismatches = mismatchesWithFittedComposite(display, id, expected);
    }
    XCloseDisplay(display);
  });
  EXPECT_EQ(mismatches, 0) << "pixels of the 400 x 200 window that are not the screen fitted in it";
}

// Switched off (here by SIGTERM, which SDL turns into a quit) while a page is in the printer:
// the page is kept as far as it was printed, and standard error says so.
TEST(Window, ASwitchOffWhileAPageIsPrintedKeepsItAndSaysSo) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  Environment environment;
  environment.useXDisplay(xvfb.display());
  const testing::TestFolder folder("yomitas-window");
  WindowFrontEndSettings settings;
  settings.window.sound = false;
  settings.pages_directory = folder / "pages";
  std::ostringstream err;
  const int status = runWindow(
      settings,
      [](Machine& m) {
        for (const char byte : std::string_view("\x1BS0002\x01\x01"))
          m.printer().send(static_cast<uint8_t>(byte));
        raise(SIGTERM);
        for (;;)
          m.idle();
      },
      err);
  EXPECT_EQ(status, exit_status::kOk);
  const auto page = folder / "pages" / "page-001.png";
  EXPECT_EQ(err.str(), "yomitas: the machine was switched off while a page was being printed; " +
                           page.string() + " holds the 1 rows of dots printed\n");
  EXPECT_TRUE(std::filesystem::exists(page));
}

TEST(Window, AMachineTheProgramRefusesLeavesItsMessageOnStandardError) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  Environment environment;
  environment.useXDisplay(xvfb.display());
  WindowFrontEndSettings settings;
  settings.machine.drives = {{'A', std::filesystem::path(YOMITAS_SOURCE_DIR) / "data"}};
  settings.machine.graphics = platform::GraphicsVariant::kNoExtended;
  settings.window.sound = false;
  std::ostringstream err;
  const int status = runWindow(
      settings,
      [](Machine& m) {
        viewer::System system(m);
        system.run();
      },
      err);
  EXPECT_EQ(status, exit_status::kMachineRefused);
  EXPECT_EQ(err.str(),
            "このプログラムは拡張グラフィック機能を使用します.\n"
            "この機種・動作状況では使用できません.\n");
}

TEST(Window, WithoutADisplayItFailsAtOnceNamingHeadless) {
  Environment environment;
  environment.set("DISPLAY", nullptr);
  environment.set("WAYLAND_DISPLAY", nullptr);
  environment.set("SDL_VIDEODRIVER", nullptr);
  try {
    Window window(WindowSettings{}, std::cerr);
    ADD_FAILURE() << "a window opened without a display";
  } catch (const HostError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("--headless"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
  }
}

}  // namespace
}  // namespace yomitas::host
