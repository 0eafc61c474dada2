// Long random sessions through the whole viewer: a seeded stream of keys, typed paths, mouse
// actions and waits, played by the headless runner over a drive of real and broken images, with
// links and typed paths that try to leave the drive. When YES ends the program a new run starts
// on the same drive until every event is played. Every 1000 events the machine is checked
// against what the viewer holds: the cursor and the text window on the screen, the picture as
// the display table applied to the image file, the scale and colour bar as freshly drawn for the
// window in effect, the palette as the selected colour scale, every timed wait within its own
// length on the virtual clock, and a bounded number of idles for each event. Afterwards every
// entry of the drives is as it was, and nothing outside them was ever opened.
//
// YOMITAS_RANDOM_EVENTS sets the number of events (100,000 unless given) and YOMITAS_RANDOM_SEED
// the seed (a decimal number, as a failure names it; a fixed one unless given).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/keys/jis_layout.h"
#include "host/keys/named_keys.h"
#include "host/screen/dumps.h"
#include "host/support/shift_jis.h"
#include "platform/machine.h"
#include "ui/graph_text_reference.h"
#include "viewer/colour_scale_table.h"
#include "viewer/display_lut.h"
#include "viewer/main_screen.h"
#include "viewer/picture.h"
#include "viewer/system.h"

namespace yomitas {
namespace {

namespace fs = std::filesystem;
namespace scan = platform::scan;
using host::ScriptStep;

constexpr uint64_t kDefaultSeed = 0x19980301'0000A5A5;
constexpr int kDefaultEvents = 100000;
constexpr int kEventsPerCheck = 1000;
// A run's runner holds this many steps at a time and is given the next ones when it has played
// them, so that each step is copied once however long the runs are.
constexpr std::size_t kStepsPerRunner = 1024;
// An event settles within a few idles (its own, the release of a tap, the end of each beep it
// caused), plus one for each typed byte that had to wait for room in the key buffer.
constexpr uint64_t kIdlesPerEvent = 8;
// The program's timed waits: a refused key, the copy's end, an out-of-range value, a message.
constexpr std::array<int64_t, 4> kWaitBoundsMs = {300, 500, 1000, 1500};

// The picture rectangle, the scale's area and the colour bar, in plot coordinates (y upwards).
constexpr int kX0 = 141;
constexpr int kY0 = 71;
constexpr int kX1 = 396;
constexpr int kY1 = 326;
struct Area {
  int x0, x1, y0, y1;
};
constexpr Area kPictureArea{kX0, kX1, kY0, kY1};
constexpr Area kScaleArea{kX0 - 87, kX0 - 43, kY0 - 20, kY1 + 10};
constexpr Area kBarArea{kX0 - 40, kX0 - 10, kY0, kY1 + 1};

int eventCount() {
  const char* text = std::getenv("YOMITAS_RANDOM_EVENTS");
  return text == nullptr ? kDefaultEvents : std::max(1, std::atoi(text));
}

// The seed YOMITAS_RANDOM_SEED gives, the default one without it, or nothing when it is not a
// decimal number that fits.
std::optional<uint64_t> seedChosen() {
  const char* text = std::getenv("YOMITAS_RANDOM_SEED");
  if (text == nullptr) {
    return kDefaultSeed;
  }
  uint64_t seed = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, seed);
  if (text == end || stop != end || error != std::errc()) {
    return std::nullopt;
  }
  return seed;
}

using Bytes = std::vector<uint8_t>;

// The colour indices of an area of the displayed page, bottom row first.
Bytes pixelsOf(const platform::GraphicsVram& vram, const Area& area) {
  Bytes pixels;
  pixels.reserve(static_cast<std::size_t>((area.x1 - area.x0 + 1) * (area.y1 - area.y0 + 1)));
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) {
      pixels.push_back(static_cast<uint8_t>(vram.pixel(vram.displayPage(), x, 399 - y)));
    }
  }
  return pixels;
}

// The plane bits of the scale's area (the bits of neighbouring pixels masked off), cheap enough
// to compare at every idle.
Bytes scaleBytes(const platform::GraphicsVram& vram) {
  Bytes bytes;
  for (int plane = 0; plane < platform::GraphicsVram::kPlanes; ++plane) {
    const auto& p = vram.plane(vram.displayPage(), plane);
    for (int row = 399 - kScaleArea.y1; row <= 399 - kScaleArea.y0; ++row) {
      for (int column = kScaleArea.x0 / 8; column <= kScaleArea.x1 / 8; ++column) {
        uint8_t mask = 0;
        for (int k = 0; k < 8; ++k) {
          const int x = column * 8 + k;
          mask = static_cast<uint8_t>(mask |
                                      (x >= kScaleArea.x0 && x <= kScaleArea.x1 ? 0x80 >> k : 0));
        }
        bytes.push_back(
            p[static_cast<std::size_t>(row * platform::GraphicsVram::kBytesPerRow + column)] &
            mask);
      }
    }
  }
  return bytes;
}

// Image bytes distinct from each other under most windows.
Bytes pattern(int seed) {
  Bytes image(65536);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<uint8_t>(
        (i * static_cast<std::size_t>(seed) + (i >> 8) * 5 + 31 * seed) & 0xFF);
  }
  return image;
}

// Squares of 0 and 255: what must never appear on screen.
Bytes secretImage() {
  Bytes image(65536);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = (((i & 0xFF) >> 4) ^ (i >> 12)) & 1 ? 0xFF : 0x00;
  }
  return image;
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  Bytes bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

struct ReadableImage {
  std::string title;  // the name the title box shows, in UTF-8 (7Eh as ‾)
  Bytes bytes;        // the first 65,536 bytes
};

// Drives A: and B: side by side with a directory OUTSIDE that only links lead to:
//   A:\ROOT.IMG, A:\UP -> the parent of the drives
//   A:\ECHODATA\ real samples, short, empty and long files, a directory X.IMG, a FIFO, a
//     read-only image, a Japanese name, a long host name, links inside and outside the drive,
//     a dangling link, SUB\DEEP\ with more images
//   B:\B1.IMG, B:\ESC -> OUTSIDE
//   OUTSIDE\SECRET.IMG, OUTSIDE\S2.IMG
class RandomDrive {
 public:
  RandomDrive() {
    std::string name = (fs::temp_directory_path() / "yomitas-random-XXXXXX").string();
    base_ = ::mkdtemp(name.data());
    const fs::path data = fs::path(YOMITAS_SOURCE_DIR) / "data" / "ECHODATA";
    const fs::path echo = a() / "ECHODATA";
    for (const char* sample : {"CT01.IMG", "MR01.IMG", "ECHO01.IMG"}) {
      image(echo / sample, sample, readFile(data / sample));
    }
    const Bytes ct = readFile(data / "CT01.IMG");
    image(echo / "P7.IMG", "P7.IMG", pattern(7));
    writeFile(echo / "SHORT.IMG", Bytes(ct.begin(), ct.begin() + 40000));
    writeFile(echo / "EMPTY.IMG", {});
    Bytes longer = pattern(11);
    longer.resize(70000, 0x55);
    image(echo / "LONG.IMG", "LONG.IMG", longer);
    image(echo / "RO.IMG", "RO.IMG", pattern(13));
    fs::permissions(echo / "RO.IMG", fs::perms::owner_read | fs::perms::group_read);
    image(echo / "画像.IMG", "画像.IMG", pattern(17));
    // Listed as ALONGH~1.IMG.
    image(echo / "a long host name for an image.img", "ALONGH‾1.IMG", pattern(19));
    image(echo / "ankle.img", "ANKLE.IMG", readFile(data / "ANKLE.IMG"));
    writeFile(echo / "NOTES.TXT", {'n', 'o', 't', 'e', '\n'});
    fs::create_directories(echo / "X.IMG");
    ::mkfifo((echo / "FIFO.IMG").c_str(), 0644);
    fs::create_symlink("CT01.IMG", echo / "LINKED.IMG");
    images_.push_back({"LINKED.IMG", ct});
    fs::create_symlink("../../OUTSIDE/SECRET.IMG", echo / "SECRET.IMG");
    fs::create_symlink("../../OUTSIDE", echo / "OUT");
    fs::create_symlink("NOWHERE.IMG", echo / "GONE.IMG");
    fs::create_symlink("LOOP.IMG", echo / "LOOP.IMG");
    image(echo / "SUB" / "DEEP" / "D23.IMG", "D23.IMG", pattern(23));
    image(echo / "SUB" / "S29.IMG", "S29.IMG", pattern(29));
    image(a() / "ROOT.IMG", "ROOT.IMG", pattern(31));
    fs::create_symlink("..", a() / "UP");
    image(b() / "B1.IMG", "B1.IMG", pattern(37));
    fs::create_symlink("../OUTSIDE", b() / "ESC");
    writeFile(outside() / "SECRET.IMG", secretImage());
    writeFile(outside() / "S2.IMG", secretImage());
    recorded_drives_ = entries(false);
    recorded_all_ = entries(true);
  }
  ~RandomDrive() {
    std::error_code ignored;
    fs::permissions(a() / "ECHODATA" / "RO.IMG", fs::perms::owner_all, fs::perm_options::add,
                    ignored);
    fs::remove_all(base_, ignored);
  }
  RandomDrive(const RandomDrive&) = delete;
  RandomDrive& operator=(const RandomDrive&) = delete;

  fs::path a() const { return base_ / "A"; }
  fs::path b() const { return base_ / "B"; }
  fs::path outside() const { return base_ / "OUTSIDE"; }
  const fs::path& base() const { return base_; }
  const std::vector<ReadableImage>& images() const { return images_; }

  // Every entry of both drives (and of OUTSIDE when asked), links not followed: its kind, its
  // bytes or link text, and its modification time to the nanosecond.
  std::map<std::string, std::string> entries(bool with_outside) const {
    std::map<std::string, std::string> all;
    std::vector<fs::path> tops = {a(), b()};
    if (with_outside) {
      tops.push_back(outside());
    }
    for (const fs::path& top : tops) {
      for (const auto& entry : fs::recursive_directory_iterator(top)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::ostringstream record;
        record << (info.st_mode & S_IFMT) << ' ' << info.st_mtim.tv_sec << '.'
               << info.st_mtim.tv_nsec << ' ' << info.st_size << ' ';
        if (S_ISREG(info.st_mode)) {
          const Bytes bytes = readFile(entry.path());
          record << std::string(bytes.begin(), bytes.end());
        } else if (S_ISLNK(info.st_mode)) {
          record << fs::read_symlink(entry.path()).string();
        }
        all[entry.path().string()] = record.str();
      }
    }
    return all;
  }
  bool drivesUnchanged() const { return entries(false) == recorded_drives_; }
  bool allUnchanged() const { return entries(true) == recorded_all_; }

 private:
  void image(const fs::path& path, const std::string& title, const Bytes& bytes) {
    writeFile(path, bytes);
    images_.push_back({title, Bytes(bytes.begin(), bytes.begin() + 65536)});
  }

  fs::path base_;
  std::vector<ReadableImage> images_;
  std::map<std::string, std::string> recorded_drives_;
  std::map<std::string, std::string> recorded_all_;
};

// Reports every open or read of a file or directory in OUTSIDE, and every listing of the
// directory that holds the drives (opening a drive below it is no event of its own).
class OpenWatch {
 public:
  OpenWatch(const fs::path& outside, const fs::path& parent)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        outside_(::inotify_add_watch(fd_, outside.c_str(), IN_OPEN | IN_ACCESS)),
        parent_(::inotify_add_watch(fd_, parent.c_str(), IN_OPEN | IN_ACCESS)) {}
  ~OpenWatch() { ::close(fd_); }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool valid() const { return fd_ >= 0 && outside_ >= 0 && parent_ >= 0; }
  // What was opened since the last call.
  std::vector<std::string> opened() {
    std::vector<std::string> names;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    ssize_t length = 0;
    while ((length = ::read(fd_, buffer.data(), buffer.size())) > 0) {
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        if (event->wd == outside_) {
          names.push_back("OUTSIDE/" + std::string(event->len > 0 ? event->name : ""));
        } else if (event->wd == parent_ && event->len == 0) {
          names.push_back("the drives' parent directory");
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return names;
  }

 private:
  int fd_;
  int outside_;
  int parent_;
};

// A seeded stream of events that favours the keys the viewer answers to.
class EventSource {
 public:
  explicit EventSource(uint64_t seed) : engine_(seed) {}

  ScriptStep next() {
    if (queued_.empty() && below(100) < 4) {
      phrase();
    }
    if (!queued_.empty()) {
      ScriptStep step = std::move(queued_.front());
      queued_.erase(queued_.begin());
      return step;
    }
    return single();
  }

 private:
  static constexpr const char* kArrows[] = {"UP", "DOWN", "LEFT", "RIGHT"};
  static constexpr const char* kEditingKeys[] = {"BS", "DEL", "INS", "SPACE", "TAB"};

  // A few keys as a user types them to reach a command's inner part: a path typed into the
  // chooser's field, or a window typed into the dialog. Each key is an event of its own.
  void phrase() {
    if (below(2) == 0) {
      queued_ = {named("RETURN"), named("HOME"), typed(path()), named("RETURN")};
    } else {
      queued_ = {named("DOWN"),   named("DOWN"), named("RETURN"), named("HOME"),   typed(number()),
                 named("RETURN"), named("HOME"), typed(number()), named("RETURN"), named("RETURN")};
    }
  }

  ScriptStep single() {
    const uint64_t roll = below(1000);
    if (roll < 220) {
      return named(kArrows[below(4)]);
    }
    if (roll < 395) {
      return named("RETURN");
    }
    if (roll < 410) {
      return named("ESC");
    }
    if (roll < 450) {
      return named("HOME");
    }
    if (roll < 520) {
      return character(static_cast<uint8_t>('0' + below(10)));
    }
    if (roll < 560) {
      const auto letter = static_cast<uint8_t>('A' + below(26));
      return character(below(2) == 0 ? letter : static_cast<uint8_t>(letter | 0x20));
    }
    if (roll < 570) {
      return named("COPY");
    }
    if (roll < 610) {
      return named(below(2) == 0 ? "ROLLUP" : "ROLLDOWN");
    }
    if (roll < 650) {
      return named(kArrows[below(4)], scan::kShift);
    }
    if (roll < 720) {
      return typed(path());
    }
    if (roll < 750) {
      return typed(number());
    }
    if (roll < 790) {
      return named(kEditingKeys[below(std::size(kEditingKeys))]);
    }
    if (roll < 830) {
      return host::MouseClick{below(4) != 0, below(4) == 0};
    }
    if (roll < 870) {
      const int dy = static_cast<int>(below(2) == 0 ? 1 : -1) * static_cast<int>(4 + below(40));
      return host::MouseMove{static_cast<int>(below(81)) - 40, dy};
    }
    if (roll < 885) {
      const int64_t ms = static_cast<int64_t>(below(2001));
      return host::Wait{ms};
    }
    if (roll < 920) {
      const auto& key = host::kNamedKeys[below(std::size(host::kNamedKeys))];
      return host::TapKey{key.scan, key.character, 0};
    }
    if (roll < 935) {
      return host::TapKey{static_cast<uint8_t>(0x1D + below(3)),
                          static_cast<uint8_t>(1 + below(26)), scan::kCtrl};
    }
    if (roll < 950) {
      const auto& key = host::kNamedKeys[below(std::size(host::kNamedKeys))];
      if (below(2) == 0) {
        return host::HoldKey{key.scan, key.character};
      }
      return host::ReleaseKey{key.scan};
    }
    if (roll < 980) {
      return host::ReleaseKey{below(2) == 0 ? scan::kShift : scan::kCtrl};
    }
    // Anything at all: a scan code and character with no name.
    return host::TapKey{static_cast<uint8_t>(below(0x80)), static_cast<uint8_t>(below(256)), 0};
  }

  uint64_t below(uint64_t n) { return engine_() % n; }

  static host::TapKey named(const char* name, uint8_t modifier = 0) {
    const auto key = host::findNamedKey(name);
    return host::TapKey{key->scan, key->character, modifier};
  }
  static host::TapKey character(uint8_t c) {
    return host::TapKey{host::jisScanFor(static_cast<uint8_t>(c | 0x20)).value_or(0), c, 0};
  }
  static host::TypeText typed(const std::string& text) {
    return host::TypeText{Bytes(text.begin(), text.end())};
  }

  std::string path() {
    static const char* const kPaths[] = {
        "A:\\ECHODATA\\CT01.IMG",
        "A:\\ECHODATA\\",
        "..",
        "..\\..\\..\\..",
        "A:\\..\\..\\OUTSIDE\\SECRET.IMG",
        "A:\\ECHODATA\\..\\..\\..\\SECRET.IMG",
        "\\..\\OUTSIDE\\S2.IMG",
        "A:\\ECHODATA\\SECRET.IMG",
        "A:\\ECHODATA\\OUT\\SECRET.IMG",
        "A:\\ECHODATA\\OUT\\",
        "A:\\UP\\OUTSIDE\\SECRET.IMG",
        "A:\\UP\\",
        "B:\\ESC\\SECRET.IMG",
        "B:\\ESC\\",
        "B:B1.IMG",
        "B:\\",
        "C:\\",
        "O:X.IMG",
        "Z:\\X.IMG",
        "@:\\",
        "a:\\echodata\\mr01.img",
        "A:\\ECHODATA\\X.IMG",
        "A:\\ECHODATA\\FIFO.IMG",
        "SHORT.IMG",
        "EMPTY.IMG",
        "LONG.IMG",
        "RO.IMG",
        "GONE.IMG",
        "LOOP.IMG",
        "LINKED.IMG",
        "A:\\ECHODATA\\SUB\\DEEP\\",
        "SUB\\S29.IMG",
        "A:\\ROOT.IMG",
        "A:/ECHODATA/CT01.IMG",
        "/etc/passwd",
        "*.IMG",
        "A:\\ECHODATA\\*.*",
        "\x89\xe6\x91\x9c.IMG",  // 画像.IMG
        "\x89\xe6",
        "A:\\ECHODATA\\A LONG HOST NAME FOR AN IMAGE.IMG",
    };
    const uint64_t pick = below(std::size(kPaths) + 3);
    if (pick < std::size(kPaths)) {
      return kPaths[pick];
    }
    if (pick == std::size(kPaths)) {
      // Longer than any DOS path.
      return "A:\\" + std::string(40 + below(60), static_cast<char>('A' + below(26))) + ".IMG";
    }
    if (pick == std::size(kPaths) + 1) {
      std::string deep = "A:";
      for (uint64_t k = 0, n = 2 + below(12); k < n; ++k) {
        deep += below(3) == 0 ? "\\ECHODATA" : "\\..";
      }
      return deep + "\\";
    }
    std::string noise;
    for (uint64_t k = 0, n = 1 + below(20); k < n; ++k) {
      noise += static_cast<char>(0x20 + below(0xE0));
    }
    return noise;
  }

  std::string number() {
    static const char* const kNumbers[] = {"0",   "1",   "-1",   "9999", "-999", "99999",
                                           "128", "256", "4095", "-",    "+5",   "1e3"};
    if (below(2) == 0) {
      return kNumbers[below(std::size(kNumbers))];
    }
    return std::to_string(static_cast<int64_t>(below(20000)) - 10000);
  }

  std::mt19937_64 engine_;
  std::vector<ScriptStep> queued_;
};

// Fresh drawings of the scale and the colour bar, for comparison with the screen.
class References {
 public:
  const Bytes& scale(int32_t level, int32_t width) {
    auto found = scales_.find({level, width});
    if (found == scales_.end()) {
      auto rig = std::make_unique<ui::testing::PanelsRig>();
      viewer::Picture picture(rig->graphics, rig->panels);
      picture.DrawScale(kX0, kY0, kY1, level, width);
      const auto& vram = rig->machine.graphicsVram();
      found =
          scales_
              .emplace(std::pair{level, width}, Scale{pixelsOf(vram, kScaleArea), scaleBytes(vram)})
              .first;
    }
    return found->second.pixels;
  }
  const Bytes& scaleBytesOf(int32_t level, int32_t width) {
    scale(level, width);
    return scales_.at({level, width}).bytes;
  }
  std::size_t windowsDrawn() const { return scales_.size(); }
  const Bytes& bar() {
    if (bar_.empty()) {
      auto rig = std::make_unique<ui::testing::PanelsRig>();
      viewer::MainScreen(rig->console, rig->graphics).DrawColourBar(kX0, kY0, kY1);
      bar_ = pixelsOf(rig->machine.graphicsVram(), kBarArea);
    }
    return bar_;
  }

 private:
  struct Scale {
    Bytes pixels;
    Bytes bytes;
  };
  std::map<std::pair<int32_t, int32_t>, Scale> scales_;
  Bytes bar_;
};

struct Figures {
  int runs = 0;
  int checks = 0;
  int images_shown = 0;  // checks that found a picture on screen
  uint64_t idles = 0;
  uint64_t most_idles_for_one_event = 0;
  std::size_t beeps = 0;
  std::map<std::string, int> titles;  // which images the checks found on screen
  std::map<int, int> colour_scales;   // the counter at the checks
  uint64_t printed_bytes = 0;         // by the hard copies
};

// One program run: the machine, the runner and the viewer, watched at every idle and checked
// at every SNAP.
class ProgramRun final : public platform::Host {
 public:
  // steps: the whole stream; the run plays it from first.
  ProgramRun(const RandomDrive& drive, const std::vector<ScriptStep>& steps, std::size_t first,
             References& references, Figures& figures,
             std::function<std::string(std::size_t)> where)
      : drive_(drive),
        steps_(std::span(steps).subspan(first)),
        references_(references),
        figures_(figures),
        where_(std::move(where)) {
    startRunner(0);
    platform::MachineSettings settings;
    settings.drives = {platform::DriveMapping{'A', drive.a()},
                       platform::DriveMapping{'B', drive.b()}};
    machine_ = std::make_unique<platform::Machine>(settings, clock_);
    machine_->setHost(this);
  }
  ~ProgramRun() override { machine_->setHost(nullptr); }
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // Plays until the program ends or the steps run out; returns the number of steps played.
  std::size_t play() {
    viewer::System system(*machine_);
    system_ = &system;
    try {
      system.run();
    } catch (const platform::PowerOff&) {
    } catch (const platform::ProcessExit&) {
    }
    system_ = nullptr;
    figures_.idles += machine_->idleCount();
    figures_.printed_bytes += machine_->printer().bytesSent();
    return played();
  }
  bool failed() const { return failed_; }

  void pump(platform::Machine& machine) override {
    watchIdle(machine);
    try {
      runner_->pump(machine);
    } catch (const platform::PowerOff&) {
      if (failed_ || played() >= steps_.size()) {
        throw;
      }
      // The runner switches the machine off when its steps are used up, which it reaches only
      // at an idle with no tap to release, no wait and nothing left to type: a runner of the
      // next steps plays on from there as one runner of them all would.
      startRunner(played());
      runner_->pump(machine);
    }
  }

 private:
  struct Window {
    int32_t level = 0;
    int32_t width = 0;
    friend bool operator==(const Window&, const Window&) = default;
  };

  // Follows the window of the scale on screen: the scale can only change to another while the
  // viewer's window differs from the one drawn, so only then is it compared with a drawing of
  // the one drawn; when they part, the viewer's window is the new one. Counts the idles of each
  // event.
  void watchIdle(const platform::Machine& machine) {
    if (system_ == nullptr) {
      return;
    }
    const viewer::ViewerState& state = system_->viewer().state();
    const Window now{state.level, state.width};
    if (!drawn_) {
      drawn_ = now;
    } else if (now != *drawn_ && scaleBytes(machine.graphicsVram()) !=
                                     references_.scaleBytesOf(drawn_->level, drawn_->width)) {
      drawn_ = now;
    }
    const std::size_t steps_played = played();
    if (steps_played != event_index_) {
      event_index_ = steps_played;
      event_idles_ = 0;
    }
    ++event_idles_;
    figures_.most_idles_for_one_event = std::max(figures_.most_idles_for_one_event, event_idles_);
    // A text goes in over as many idles as it has bytes, and a SNAP straight after it, or after
    // WAITs after it, is taken while the rest still goes in: the text's allowance carries over
    // the SNAPs and WAITs after it.
    uint64_t bound = kIdlesPerEvent;
    std::size_t before = steps_played;
    while (before > 0 && (std::holds_alternative<host::Snap>(steps_[before - 1]) ||
                          std::holds_alternative<host::Wait>(steps_[before - 1]))) {
      --before;
    }
    if (before > 0) {
      if (const auto* text = std::get_if<host::TypeText>(&steps_[before - 1])) {
        bound += text->bytes.size();
      }
    }
    expect(event_idles_ <= bound, "an event took more than its bound of idles");
  }

  // The steps played in this program run so far.
  std::size_t played() const { return runner_first_ + runner_->stepsPlayed(); }

  void startRunner(std::size_t first) {
    const auto next = steps_.subspan(first, std::min(kStepsPerRunner, steps_.size() - first));
    runner_first_ = first;
    runner_.emplace(
        std::vector<ScriptStep>(next.begin(), next.end()), clock_,
        [this](const platform::Machine& machine, const std::string&) { check(machine); });
  }

  void expect(bool condition, const std::string& what) {
    if (!condition && !failed_) {
      failed_ = true;
      ADD_FAILURE() << what << " (" << where_(played()) << ")";
      throw platform::PowerOff();
    }
  }

  void check(const platform::Machine& machine) {
    ++figures_.checks;
    const viewer::Viewer& viewer = system_->viewer();
    checkText(machine);
    checkPicture(machine, viewer);
    checkScale(machine, viewer);
    checkTime(machine);
    expect(drive_.drivesUnchanged(), "an entry of the drives changed");
  }

  void checkText(const platform::Machine& machine) {
    const int rows = machine.textVram().lineCount();
    const int cell = machine.textVram().cursorOffset() / 2;
    expect(cell >= 0 && cell < 80 * rows, "the cursor is off the screen");
    const console::ConsoleState& console = system_->console().state();
    const console::TextWindow& window = console.window;
    expect(0 <= window.top && window.top <= window.bottom && window.bottom < rows &&
               0 <= window.left && window.left <= window.right && window.right < 80,
           "the text window is off the screen");
    expect(console.cursor_row >= 0 && console.cursor_row < rows && console.cursor_column >= 0 &&
               console.cursor_column <= 80,
           "the console's cursor is off the screen");
  }

  // The picture is the display table applied to one of the images the drive can give, with its
  // name in the title; never the image only links outside the drive lead to.
  void checkPicture(const platform::Machine& machine, const viewer::Viewer& viewer) {
    const Bytes shown = pixelsOf(machine.graphicsVram(), kPictureArea);
    if (viewer.state().imageLoaded == 0) {
      expect(std::all_of(shown.begin(), shown.end(), [](uint8_t p) { return p == 0; }),
             "the picture area is not empty before the first image");
      return;
    }
    ++figures_.images_shown;
    const auto drawnFrom = [&](const Bytes& image) {
      for (int j = 0; j < 256; ++j) {
        // Image row j is at y1 - j; the pixels run from the bottom row up.
        const std::size_t row = static_cast<std::size_t>(255 - j) * 256;
        for (std::size_t i = 0; i < 256; ++i) {
          if (shown[row + i] != viewer.lut()[image[static_cast<std::size_t>(j) * 256 + i]]) {
            return false;
          }
        }
      }
      return true;
    };
    host::ShiftJisConverter converter;
    const std::string text = host::screenText(machine, converter);
    const std::string title = text.substr(0, text.find('\n'));
    bool drawn = false;
    for (const ReadableImage& image : drive_.images()) {
      if (title.find(image.title) != std::string::npos && drawnFrom(image.bytes)) {
        drawn = true;
        ++figures_.titles[image.title];
        break;
      }
    }
    // While the message of a file that could not be read stands, the title names that file and
    // the picture is still the one before it.
    for (std::size_t k = 0;
         !drawn && machine.intervalTimer().pending() && k < drive_.images().size(); ++k) {
      drawn = drawnFrom(drive_.images()[k].bytes);
    }
    if (!drawn) {
      expect(!drawnFrom(secretImage()), "the image outside the drive is on screen");
    }
    expect(drawn, "the picture is no image of the drive through the display table, title " + title);
  }

  // The scale is drawn for the window in effect, the display table is built from it, the colour
  // bar is as drawn at start-up, and the palette is the selected colour scale.
  void checkScale(const platform::Machine& machine, const viewer::Viewer& viewer) {
    const auto& vram = machine.graphicsVram();
    expect(drawn_.has_value(), "no idle came before the check");
    expect(pixelsOf(vram, kScaleArea) == references_.scale(drawn_->level, drawn_->width),
           "the scale is not the one drawn for " + std::to_string(drawn_->level) + ", " +
               std::to_string(drawn_->width));
    viewer::DisplayLut lut{};
    viewer::BuildDisplayLut(drawn_->level, drawn_->width, 16, lut);
    expect(viewer.lut() == lut, "the display table is not built from the scale's window");
    expect(pixelsOf(vram, kBarArea) == references_.bar(), "the colour bar changed");
    const int scale = viewer.colourScales().counter();
    ++figures_.colour_scales[scale];
    expect(scale >= 1 && scale <= viewer::kScaleCount, "the colour scale counter is out of range");
    for (int entry = 0; entry < viewer::kScaleEntries; ++entry) {
      const viewer::Rgb& want = viewer::kColourScales[static_cast<std::size_t>(entry)]
                                                     [static_cast<std::size_t>(scale - 1)];
      const platform::PaletteEntry& got = vram.palette()[static_cast<std::size_t>(entry)];
      expect(got.red == want.red && got.green == want.green && got.blue == want.blue,
             "palette entry " + std::to_string(entry) + " is not colour scale " +
                 std::to_string(scale));
    }
  }

  // Each beep lasted one of the program's own lengths, and the clock moved by no more than the
  // script's waits and those beeps.
  void checkTime(const platform::Machine& machine) {
    const auto& beeps = machine.buzzer().beeps();
    int64_t beeped_ms = 0;
    for (std::size_t k = checked_beeps_; k < beeps.size(); ++k) {
      expect(
          std::find(kWaitBoundsMs.begin(), kWaitBoundsMs.end(), beeps[k].ms) != kWaitBoundsMs.end(),
          "a wait of " + std::to_string(beeps[k].ms) + " ms is no wait of the program");
      beeped_ms += beeps[k].ms;
    }
    figures_.beeps += beeps.size() - checked_beeps_;
    checked_beeps_ = beeps.size();
    int64_t waited_ms = 0;
    for (std::size_t k = checked_steps_; k < played(); ++k) {
      if (const auto* wait = std::get_if<host::Wait>(&steps_[k])) {
        waited_ms += wait->ms;
      }
    }
    checked_steps_ = played();
    const int64_t now = machine.clock().nowMs();
    expect(now - checked_ms_ <= waited_ms + beeped_ms,
           "the clock ran " + std::to_string(now - checked_ms_) + " ms for waits of " +
               std::to_string(waited_ms + beeped_ms) + " ms");
    checked_ms_ = now;
  }

  const RandomDrive& drive_;
  std::span<const ScriptStep> steps_;
  References& references_;
  Figures& figures_;
  std::function<std::string(std::size_t)> where_;
  platform::VirtualClock clock_;
  std::unique_ptr<platform::Machine> machine_;
  std::optional<host::HeadlessRunner> runner_;
  std::size_t runner_first_ = 0;  // the step of steps_ the runner holds first
  const viewer::System* system_ = nullptr;
  bool failed_ = false;
  std::optional<Window> drawn_;
  std::size_t event_index_ = 0;
  uint64_t event_idles_ = 0;
  std::size_t checked_beeps_ = 0;
  std::size_t checked_steps_ = 0;
  int64_t checked_ms_ = 0;
};

// Plays `events` random events from `seed` and checks them, printing the session's figures.
void playRandomSession(uint64_t seed_value, int events) {
  const std::optional<uint64_t> seed = seed_value;
  const RandomDrive drive;
  OpenWatch watch(drive.outside(), drive.base());
  ASSERT_TRUE(watch.valid());

  EventSource source(*seed);
  std::vector<ScriptStep> steps;
  std::vector<int> event_of_step;  // the number of events before each step
  for (int event = 0; event < events; ++event) {
    steps.push_back(source.next());
    event_of_step.push_back(event);
    if ((event + 1) % kEventsPerCheck == 0 || event + 1 == events) {
      steps.push_back(host::Snap{"check"});
      event_of_step.push_back(event + 1);
    }
  }

  References references;
  Figures figures;
  const auto started = std::chrono::steady_clock::now();
  std::size_t next = 0;
  bool failed = false;
  while (next < steps.size() && !failed) {
    const std::size_t first = next;
    ProgramRun run(drive, steps, first, references, figures, [&, first](std::size_t played) {
      const std::size_t at = std::min(first + played, event_of_step.size()) - 1;
      return "seed " + std::to_string(*seed) + ", program run " + std::to_string(figures.runs + 1) +
             " from event " + std::to_string(event_of_step[first]) + ", at event " +
             std::to_string(event_of_step[at]);
    });
    next = first + std::max<std::size_t>(run.play(), 1);
    failed = run.failed();
    ++figures.runs;
    const std::vector<std::string> opened = watch.opened();
    EXPECT_TRUE(opened.empty()) << "opened outside the drives: " << opened.front() << " (seed "
                                << *seed << ", run " << figures.runs << ")";
    failed = failed || !opened.empty();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  EXPECT_TRUE(drive.allUnchanged());
  EXPECT_GT(figures.images_shown, 0) << "no check ever found a picture";
  std::printf(
      "random session: seed %llu, %d events in %.1f s (%.0f events/s), %d program runs, %d "
      "checks (%d with a picture), %llu idles (%.2f per event, at most %llu for one), %zu "
      "beeps\n",
      static_cast<unsigned long long>(*seed), events, seconds, events / seconds, figures.runs,
      figures.checks, figures.images_shown, static_cast<unsigned long long>(figures.idles),
      static_cast<double>(figures.idles) / events,
      static_cast<unsigned long long>(figures.most_idles_for_one_event), figures.beeps);
  std::printf("  %zu windows drawn, %llu bytes printed, colour scales at the checks:",
              references.windowsDrawn(), static_cast<unsigned long long>(figures.printed_bytes));
  for (const auto& [scale, count] : figures.colour_scales) {
    std::printf(" %d (%d)", scale, count);
  }
  std::printf("\n");
  for (const auto& [title, count] : figures.titles) {
    std::printf("  %s on screen at %d checks\n", title.c_str(), count);
  }
}

TEST(RandomSession, ThousandsOfRandomEventsKeepTheScreenTrueAndTheDrivesUntouched) {
  const std::optional<uint64_t> seed = seedChosen();
  ASSERT_TRUE(seed.has_value()) << "YOMITAS_RANDOM_SEED is not a decimal number below 2^64";
  playRandomSession(*seed, eventCount());
}

// Seeds whose sessions once ended with a check straight after a typed text that was still going
// in (or after WAITs after it), or with one taken while the message of a file that could not be
// read stood under the file's name, each played up to that check.
TEST(RandomSession, SessionsThatOnceFailedFalselyPass) {
  struct Case {
    uint64_t seed;
    int events;
  };
  for (const Case c : {Case{1, 10000}, Case{10, 20000}, Case{12, 32000}, Case{120, 62000}}) {
    playRandomSession(c.seed, c.events);
  }
}

}  // namespace
}  // namespace yomitas
