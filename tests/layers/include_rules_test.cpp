// Every #include "..." under src/ keeps to the rule of cmake/host_rooms.txt: a program layer
// includes only itself and the layers below it, and a host room includes only itself, the rooms and
// layers it may use, and of another room only its door. A header-only file would build and link
// from anywhere, so the rule is checked here on the text, not left to the linker.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layers/room_rule.h"
#include "support/read_file.h"

namespace {

namespace fs = std::filesystem;
using yomitas::testing::RoomRules;

const fs::path kSource = fs::path(YOMITAS_SOURCE_DIR);

const RoomRules& rules() {
  static const RoomRules read = yomitas::testing::readRoomRules(kSource / "cmake/host_rooms.txt");
  return read;
}

// The room or layer a path under src/ belongs to: "host/render", "viewer"; main.cpp is "host".
std::string placeOf(const std::string& path) {
  const auto slash = path.find('/');
  if (slash == std::string::npos) {
    return path;
  }
  const std::string first = path.substr(0, slash);
  if (first != "host") {
    return first;
  }
  const auto second = path.find('/', slash + 1);
  return second == std::string::npos ? "host" : path.substr(0, second);
}

bool isLayer(const std::string& name) {
  return std::find(rules().layers.begin(), rules().layers.end(), name) != rules().layers.end();
}

// A layer and the layers below it.
std::set<std::string> layersUpTo(const std::string& layer) {
  const auto& layers = rules().layers;
  const auto end = std::find(layers.begin(), layers.end(), layer);
  return {layers.begin(), end == layers.end() ? end : end + 1};
}

// The places a file of place may include.
std::set<std::string> allowedFrom(const std::string& place) {
  std::set<std::string> allowed = {place, "platform"};
  if (place == "host") {  // the executable wires everything
    for (const auto& room : rules().room_order) {
      allowed.insert("host/" + room);
    }
    allowed.insert(rules().layers.begin(), rules().layers.end());
    return allowed;
  }
  if (place.starts_with("host/")) {
    const auto room = rules().rooms.find(place.substr(5));
    if (room == rules().rooms.end()) {
      return {};  // a folder the rule does not name may include nothing
    }
    for (const auto& use : room->second.uses) {
      if (isLayer(use)) {
        const auto below = layersUpTo(use);
        allowed.insert(below.begin(), below.end());
      } else {
        allowed.insert("host/" + use);
      }
    }
    return allowed;
  }
  return isLayer(place) ? layersUpTo(place) : std::set<std::string>{};
}

// Whether an include of another room reaches its door (a header the rule lists for it).
bool throughTheDoor(const std::string& to_place, const std::string& included) {
  const auto room = rules().rooms.find(to_place.substr(5));
  return room != rules().rooms.end() &&
         room->second.doors.count(included.substr(to_place.size() + 1)) > 0;
}

struct Include {
  std::string from;  // the including file, under src/
  std::string to;    // the included file, as written
};

std::vector<Include> includesUnder(const fs::path& src) {
  const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) {
      continue;
    }
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (std::regex_search(line, match, quoted)) {
        found.push_back({entry.path().lexically_relative(src).generic_string(), match[1]});
      }
    }
  }
  return found;
}

// The includes that break the rule, one line each.
std::vector<std::string> violations(const std::vector<Include>& includes) {
  std::vector<std::string> broken;
  for (const auto& include : includes) {
    const std::string from = placeOf(include.from);
    const std::string to = placeOf(include.to);
    if (allowedFrom(from).count(to) == 0) {
      broken.push_back(include.from + " includes " + include.to);
    } else if (from != to && to.starts_with("host/") && !throughTheDoor(to, include.to)) {
      broken.push_back(include.from + " includes " + include.to + ", inside another room");
    }
  }
  return broken;
}

TEST(IncludeRules, EveryIncludeUnderSrcPointsDownwardOrToAnAllowedRoom) {
  const auto includes = includesUnder(fs::path(YOMITAS_SOURCE_DIR) / "src");
  ASSERT_GT(includes.size(), 100u) << "the source tree was not found";
  const auto broken = violations(includes);
  std::string listed;
  for (const auto& line : broken) {
    listed += "  " + line + "\n";
  }
  EXPECT_TRUE(broken.empty()) << "includes against cmake/host_rooms.txt:\n" << listed;
}

// The rule itself, on includes made up for it: what must pass and what must be caught.
TEST(IncludeRules, TheRuleCatchesUpwardIncludesAndRoomsOutsideTheTable) {
  struct Case {
    const char* name;
    Include include;
    bool allowed;
  };
  const Case cases[] = {
      {"a layer uses one below", {"viewer/picture.cpp", "ui/panels.h"}, true},
      {"a layer reaching up", {"console/text.cpp", "ui/menu.h"}, false},
      {"platform reaching the host", {"platform/machine.cpp", "host/support/host_error.h"}, false},
      {"render uses batch", {"host/render/render_command.cpp", "host/batch/batch_run.h"}, true},
      {"render never the window",
       {"host/render/render_session.cpp", "host/window/window.h"},
       false},
      {"headless never the window", {"host/headless/x.cpp", "host/window/window.h"}, false},
      {"support uses no room", {"host/support/png_file.cpp", "host/screen/dumps.h"}, false},
      {"batch uses the chooser", {"host/batch/batch_plan.cpp", "filechooser/file_entry.h"}, true},
      {"batch gets the layers below", {"host/batch/batch_plan.cpp", "console/text.h"}, true},
      {"the command line never the program",
       {"host/command_line/options.cpp", "viewer/system.h"},
       false},
      {"opening reads the chooser's listing",
       {"host/opening/opening.cpp", "filechooser/file_entry.h"},
       true},
      {"opening never the window", {"host/opening/opening.cpp", "host/window/window.h"}, false},
      {"the executable uses all", {"host/main.cpp", "host/window/window_front_end.h"}, true},
      {"a program layer never the host",
       {"viewer/system.cpp", "host/support/exit_status.h"},
       false},
      {"export's door", {"host/main.cpp", "host/export/command/export_main.h"}, true},
      {"export's inside, from the executable",
       {"host/main.cpp", "host/export/formats/dicom_writer.h"},
       false},
      {"a room's inside, from a room that may use it",
       {"host/render/render_session.cpp", "host/screen/screen_png.h"},
       false},
      {"a room's own inside", {"host/screen/dumps.cpp", "host/screen/screen_png.h"}, true},
      {"export never headless",
       {"host/export/command/export_command.cpp", "host/headless/key_script.h"},
       false},
      {"a folder the rule does not name", {"host/attic/x.cpp", "host/support/host_error.h"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(violations({c.include}).empty(), c.allowed) << c.name;
  }
}

// The file and the tree agree: every folder of src/host/ is a room of the rule and every room a
// folder, every door a header that exists, and every use one that some include makes, so that a
// room's permission is no wider than what it really uses.
TEST(IncludeRules, TheRuleNamesEveryRoomItsDoorsAndOnlyTheUsesTheCodeMakes) {
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kSource / "src/host")) {
    if (entry.is_directory()) {
      folders.insert(entry.path().filename().string());
    }
  }
  const std::set<std::string> listed(rules().room_order.begin(), rules().room_order.end());
  EXPECT_EQ(folders, listed);
  for (const auto& layer : rules().layers) {
    EXPECT_TRUE(fs::is_directory(kSource / "src" / layer)) << layer;
  }

  const auto includes = includesUnder(kSource / "src");
  for (const auto& [name, room] : rules().rooms) {
    for (const auto& door : room.doors) {
      EXPECT_TRUE(fs::is_regular_file(kSource / "src/host" / name / door)) << name << ": " << door;
    }
    for (const auto& use : room.uses) {
      const bool used = std::any_of(includes.begin(), includes.end(), [&](const Include& i) {
        return placeOf(i.from) == "host/" + name &&
               placeOf(i.to) == (isLayer(use) ? use : "host/" + use);
      });
      EXPECT_TRUE(used) << "host_rooms.txt lets " << name << " use " << use
                        << ", which none of its files includes";
    }
  }
}

// CONTRIBUTING.md shows the rooms as the rule file has them.
TEST(IncludeRules, ContributingShowsTheRoomsAsTheRuleFileHasThem) {
  const std::string contributing = yomitas::testing::readFile(kSource / "CONTRIBUTING.md");
  const std::string begin = "<!-- rooms: made from cmake/host_rooms.txt -->\n";
  const std::string end = "<!-- end of rooms -->";
  const auto from = contributing.find(begin);
  const auto to = contributing.find(end);
  ASSERT_NE(from, std::string::npos) << "CONTRIBUTING.md has no room table";
  ASSERT_NE(to, std::string::npos);
  const std::string shown = contributing.substr(from + begin.size(), to - from - begin.size());
  EXPECT_EQ(shown, yomitas::testing::roomTable(rules()))
      << "CONTRIBUTING.md's room table differs from cmake/host_rooms.txt; it should read:\n"
      << yomitas::testing::roomTable(rules());
}

}  // namespace
