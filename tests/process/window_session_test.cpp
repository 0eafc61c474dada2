// The whole viewer in a real window under a private Xvfb, keyed with xdotool as a person would:
// choose an image, change the colour scale, print with COPY, take a screenshot, end with YES. The
// screenshot must equal the screen of the same session keyed headless, and the printed page must
// be there as PNG and PDF.
//
// The program empties the key buffer after each key it takes, as the original did, so a key may
// only be sent once the one before it has been taken. The test watches the window for that: after
// each key it waits until the window shows the screen the same keys give headless, or, for a key
// that leaves the screen as it was, until the title says what the key did.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/screen/dumps.h"
#include "host/screen/frame_composer.h"
#include "platform/machine.h"
#include "support/environment.h"
#include "support/test_folder.h"
#include "support/xvfb_server.h"
#include "viewer/system.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace yomitas {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using host::FrameComposer;

// Generous, for a loaded machine: a wait ends as soon as what it waits for is seen.
constexpr auto kWindowAppears = std::chrono::seconds(60);
constexpr auto kKeyTaken = std::chrono::seconds(30);
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// One key of the session: its name for xdotool, the same key in a key script (none for a key
// of the window itself), the start of the title that shows it was taken, for a key that leaves
// the screen as it was, and whether it is held down until then. COPY is: the program sees it
// only while it is down, and a press and release that reach the window together never are.
struct Step {
  const char* xdotool_keys;
  const char* script_token;
  const char* title;
  bool held = false;
};

// Each key but COPY and the screenshot changes the screen, so that the window shows when it has
// been taken.
constexpr Step kSteps[] = {
    {"Return", "RETURN", nullptr},                // the first menu item: the file chooser
    {"Down", "DOWN", nullptr},                    // from ".." to CT01.IMG
    {"Return", "RETURN", nullptr},                // CT01.IMG shown, back in the menu
    {"Down", "DOWN", nullptr},                    // the colour scale item
    {"Return", "RETURN", nullptr},                // the next colour scale
    {"F12", "COPY", "yomitas - printed ", true},  // a page printed, the screen as it was
    {"alt+s", nullptr, "yomitas - screenshot "},  // the window's screenshot, taken by the host
    {"Escape", "ESC", nullptr},                   // the end question
};
constexpr const char* kYes = "Return";

// A screen as the window may show it: the blinking phase with the cursor and the other without
// either, and the composite the dumps and the screenshot hold.
struct Screen {
  std::vector<uint32_t> lit;
  std::vector<uint32_t> dark;
  std::vector<uint8_t> rgb;
};

Screen screenOf(const platform::Machine& machine) {
  Screen screen{std::vector<uint32_t>(FrameComposer::kPixels),
                std::vector<uint32_t>(FrameComposer::kPixels), host::compositeRgb(machine)};
  const FrameComposer composer;
  composer.compose(machine, FrameComposer::Frame(screen.lit.data(), screen.lit.size()),
                   FrameComposer::Phase{true, true});
  composer.compose(machine, FrameComposer::Frame(screen.dark.data(), screen.dark.size()),
                   FrameComposer::Phase{false, false});
  return screen;
}

// The screens of the same session played headless: the first before any key, then one after
// each step (a host key's is the one before it).
std::vector<Screen> headlessScreens(const fs::path& drive) {
  std::string script = "SNAP s";
  for (const Step& step : kSteps) {
    if (step.script_token != nullptr) {
      script += std::string(" ") + step.script_token + " SNAP s";
    }
  }
  std::vector<Screen> snapped;
  platform::VirtualClock clock;
  platform::MachineSettings settings;
  settings.drives = {platform::DriveMapping{'A', drive}};
  platform::Machine machine(settings, clock);
  host::HeadlessRunner runner(host::parseKeyScript(script), clock,
                              [&snapped](const platform::Machine& m, const std::string&) {
                                snapped.push_back(screenOf(m));
                              });
  machine.setHost(&runner);
  viewer::System system(machine);
  try {
    system.run();
  } catch (const platform::PowerOff&) {
  }
  machine.setHost(nullptr);
  std::vector<Screen> screens = {snapped.at(0)};
  std::size_t next = 1;
  for (const Step& step : kSteps) {
    screens.push_back(step.script_token != nullptr ? snapped.at(next++) : screens.back());
  }
  return screens;
}

std::vector<uint8_t> readRgbPng(const fs::path& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

// A connection to the private X server that looks at the viewer's window. A request about a
// window that is not (or no longer) there fails quietly instead of ending the test: Xlib's own
// handler would exit the process.
class WindowWatch {
 public:
  explicit WindowWatch(const std::string& display_name)
      : display_(XOpenDisplay(display_name.c_str())),
        previous_handler_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
  ~WindowWatch() {
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
    XSetErrorHandler(previous_handler_);
  }
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  bool connected() const { return display_ != nullptr; }

  // A mapped top-level window whose title starts with the prefix, or 0.
  ::Window viewable(const std::string& prefix) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
      return 0;
    }
    ::Window found = 0;
    for (unsigned int k = 0; k < count && found == 0; ++k) {
      XWindowAttributes attributes{};
      if (title(children[k]).starts_with(prefix) &&
          XGetWindowAttributes(display_, children[k], &attributes) != 0 &&
          attributes.map_state == IsViewable) {
        found = children[k];
      }
    }
    if (children != nullptr) {
      XFree(children);
    }
    return found;
  }

  std::string title(::Window window) {
    char* name = nullptr;
    std::string text;
    if (XFetchName(display_, window, &name) != 0 && name != nullptr) {
      text = name;
      XFree(name);
    }
    return text;
  }

  // Gives the window the keyboard; true once the server says it has it.
  bool focus(::Window window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    return focused == window;
  }

  // Whether the window shows the screen, in either phase, at its integer scale.
  bool shows(::Window window, const Screen& screen) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
      return false;
    }
    const int scale = attributes.width / FrameComposer::kWidth;
    if (scale < 1 || attributes.width != scale * FrameComposer::kWidth ||
        attributes.height != scale * FrameComposer::kHeight) {
      return false;
    }
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
      return false;
    }
    const bool shown = same(image, scale, screen.lit) || same(image, scale, screen.dark);
    XDestroyImage(image);
    return shown;
  }

 private:
  static bool same(XImage* image, int scale, const std::vector<uint32_t>& frame) {
    for (int y = 0; y < image->height; ++y) {
      for (int x = 0; x < image->width; ++x) {
        const auto at = static_cast<std::size_t>((y / scale) * FrameComposer::kWidth + x / scale);
        if ((XGetPixel(image, x, y) & 0xFFFFFF) != frame[at]) {
          return false;
        }
      }
    }
    return true;
  }

  Display* display_;
  XErrorHandler previous_handler_;
};

// The viewer started in a window, killed if the test ends before it does.
class ViewerProcess {
 public:
  ViewerProcess(const std::string& display, const fs::path& root) : pid_(::fork()) {
    if (pid_ != 0) {
      return;
    }
    // The child keeps these until its exec: the environment is never put back.
    yomitas::testing::Environment environment;
    environment.useXDisplay(display);
    if (::chdir((root / "shots").c_str()) != 0) {
      ::_exit(126);
    }
    const std::string drive = "A=" + (root / "drive").string();
    const std::string pages = (root / "pages").string();
    ::execl(YOMITAS_EXECUTABLE, YOMITAS_EXECUTABLE, "--drive", drive.c_str(), "--pages",
            pages.c_str(), "--no-sound", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ~ViewerProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // Its wait status once it has ended.
  std::optional<int> ended() {
    int status = 0;
    if (pid_ > 0 && !status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
    }
    return status_;
  }

 private:
  pid_t pid_;
  std::optional<int> status_;
};

// Looks until the condition holds; false when the time is up or the viewer ended first.
bool waitFor(ViewerProcess& viewer, std::chrono::seconds limit,
             const std::function<bool()>& condition) {
  const auto until = Clock::now() + limit;
  while (!condition()) {
    if (viewer.ended() || Clock::now() > until) {
      return condition();
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

// xdotool's key, keydown or keyup.
bool sendKeys(const std::string& display, const std::string& keys,
              const std::string& action = "key") {
  return testing::runProgram({"env", "DISPLAY=" + display, "xdotool", action, keys}) == 0;
}

TEST(WindowSession, KeyedInTheWindowItShowsWhatHeadlessShowsAndPrints) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  const testing::TestFolder folder("yomitas-window");
  const fs::path& root = folder.path();
  fs::create_directories(root / "drive" / "ECHODATA");
  fs::create_directories(root / "shots");
  fs::copy_file(fs::path(YOMITAS_SOURCE_DIR) / "data" / "ECHODATA" / "CT01.IMG",
                root / "drive" / "ECHODATA" / "CT01.IMG");
  const std::vector<Screen> screens = headlessScreens(root / "drive");
  for (std::size_t k = 0; k < std::size(kSteps); ++k) {
    ASSERT_TRUE(kSteps[k].title != nullptr || screens[k + 1].rgb != screens[k].rgb)
        << kSteps[k].xdotool_keys << " leaves the screen as it was: the window cannot show it";
  }

  WindowWatch watch(xvfb.display());
  ASSERT_TRUE(watch.connected());
  ViewerProcess viewer(xvfb.display(), root);
  ASSERT_TRUE(viewer.started());
  ::Window window = 0;
  ASSERT_TRUE(waitFor(viewer, kWindowAppears, [&] {
    window = watch.viewable("yomitas");
    return window != 0;
  })) << "no window appeared";
  ASSERT_TRUE(waitFor(viewer, kKeyTaken, [&] { return watch.shows(window, screens[0]); }))
      << "the window does not show the start-up screen";
  ASSERT_TRUE(watch.focus(window));

  const Screen* screenshot = nullptr;
  for (std::size_t k = 0; k < std::size(kSteps); ++k) {
    const Step& step = kSteps[k];
    if (step.script_token == nullptr) {
      screenshot = &screens[k + 1];
    }
    ASSERT_TRUE(sendKeys(xvfb.display(), step.xdotool_keys, step.held ? "keydown" : "key"))
        << step.xdotool_keys;
    if (step.title != nullptr) {
      ASSERT_TRUE(
          waitFor(viewer, kKeyTaken, [&] { return watch.title(window).starts_with(step.title); }))
          << "after " << step.xdotool_keys << " the title is \"" << watch.title(window) << "\"";
    }
    if (step.held) {
      ASSERT_TRUE(sendKeys(xvfb.display(), step.xdotool_keys, "keyup")) << step.xdotool_keys;
    }
    ASSERT_TRUE(waitFor(viewer, kKeyTaken, [&] { return watch.shows(window, screens[k + 1]); }))
        << "after key " << k + 1 << " (" << step.xdotool_keys
        << ") the window does not show the headless screen";
  }
  ASSERT_TRUE(sendKeys(xvfb.display(), kYes));
  ASSERT_TRUE(waitFor(viewer, kKeyTaken, [&] { return viewer.ended().has_value(); }))
      << "the viewer did not end after YES";
  const int status = *viewer.ended();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the viewer ended with wait status " << status << " (its standard error is above)";

  int width = 0;
  int height = 0;
  const auto shot = readRgbPng(root / "shots" / "screenshot-001.png", width, height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 400);
  ASSERT_NE(screenshot, nullptr);
  EXPECT_TRUE(shot == screenshot->rgb) << "the window's screenshot differs from the headless one";
  EXPECT_TRUE(fs::is_regular_file(root / "pages" / "page-001.png"));
  EXPECT_TRUE(fs::is_regular_file(root / "pages" / "page-001.pdf"));
}

}  // namespace
}  // namespace yomitas
