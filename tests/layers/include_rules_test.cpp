// Every #include "..." under src/ keeps to the layer rule: a program layer includes only itself
// and the layers below it, and a host room includes only itself, the rooms it may use and the
// layers the table gives it. A header-only file would build and link from anywhere, so the rule
// is checked here on the text, not left to the linker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The program's layers, bottom up: each may include those before it.
const std::vector<std::string> kLayers = {"platform", "graphics", "console",     "plot",
                                          "hardcopy", "ui",       "filechooser", "viewer"};

// The host's rooms and what each may include besides itself and platform/.
const std::map<std::string, std::set<std::string>> kRooms = {
    {"host/support", {}},
    {"host/keys", {"host/support"}},
    {"host/screen", {"host/support"}},
    {"host/printer", {"host/support"}},
    {"host/headless", {"host/keys", "host/screen", "host/printer", "host/support"}},
    {"host/window", {"host/keys", "host/screen", "host/printer", "host/support"}},
    {"host/batch", {"host/support", "filechooser", "viewer", "ui"}},
    {"host/render",
     {"host/batch", "host/headless", "host/keys", "host/screen", "host/printer", "host/support",
      "viewer"}},
    {"host/export",
     {"host/batch", "host/headless", "host/keys", "host/screen", "host/printer", "host/support",
      "viewer"}},
    {"host/command_line", {"host/support"}},
    {"host/opening", {"host/keys", "host/support", "viewer"}},
};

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

std::set<std::string> allowedFrom(const std::string& place) {
  std::set<std::string> allowed = {place, "platform"};
  if (place == "host") {  // the executable wires everything
    for (const auto& [room, uses] : kRooms) {
      allowed.insert(room);
    }
    allowed.insert(kLayers.begin(), kLayers.end());
    return allowed;
  }
  if (const auto room = kRooms.find(place); room != kRooms.end()) {
    allowed.insert(room->second.begin(), room->second.end());
    // A program layer a room may use brings the layers below it.
    for (const auto& use : room->second) {
      for (std::size_t k = 0; k < kLayers.size(); ++k) {
        if (kLayers[k] == use) {
          allowed.insert(kLayers.begin(), kLayers.begin() + static_cast<std::ptrdiff_t>(k));
        }
      }
    }
    return allowed;
  }
  for (std::size_t k = 0; k < kLayers.size(); ++k) {
    if (kLayers[k] == place) {
      allowed.insert(kLayers.begin(), kLayers.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    }
  }
  return allowed;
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
  EXPECT_TRUE(broken.empty()) << "includes against the layer rule:\n" << listed;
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(violations({c.include}).empty(), c.allowed) << c.name;
  }
}

}  // namespace
