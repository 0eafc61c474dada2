// cmake/host_rooms.txt read as the include test needs it: the layers bottom up, and each room's
// line of description, what it may use and its door. CMake reads the same file for the links.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace yomitas::testing {

struct RoomRule {
  std::string about;
  std::vector<std::string> uses;  // rooms and layers, as the file names them
  std::set<std::string> doors;    // headers relative to the room's folder
};

struct RoomRules {
  std::vector<std::string> layers;        // bottom up
  std::vector<std::string> room_order;    // as the file lists them
  std::map<std::string, RoomRule> rooms;  // by name ("batch")
};

// The words of a line after its keyword, "-" standing for none.
inline std::vector<std::string> wordsAfter(std::istringstream& line) {
  std::vector<std::string> words;
  std::string word;
  while (line >> word) {
    if (word != "-") {
      words.push_back(word);
    }
  }
  return words;
}

// Throws std::runtime_error naming the line of a keyword out of place.
inline RoomRules parseRoomRules(std::istream& in) {
  RoomRules rules;
  RoomRule* room = nullptr;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    std::istringstream line(text);
    std::string keyword;
    if (!(line >> keyword) || keyword.starts_with('#')) {
      continue;
    }
    if (keyword == "layers") {
      rules.layers = wordsAfter(line);
    } else if (keyword == "room") {
      std::string name;
      line >> name;
      rules.room_order.push_back(name);
      room = &rules.rooms[name];
    } else if (room != nullptr && keyword == "about") {
      std::getline(line >> std::ws, room->about);
    } else if (room != nullptr && keyword == "uses") {
      room->uses = wordsAfter(line);
    } else if (room != nullptr && keyword == "door") {
      for (const auto& header : wordsAfter(line)) {
        room->doors.insert(header);
      }
    } else {
      throw std::runtime_error("host_rooms.txt:" + std::to_string(number) + ": unexpected \"" +
                               keyword + "\"");
    }
  }
  return rules;
}

inline RoomRules readRoomRules(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) {
    throw std::runtime_error("cannot read " + file.string());
  }
  return parseRoomRules(in);
}

// The rooms as CONTRIBUTING.md shows them: one row a room, in the file's order.
inline std::string roomTable(const RoomRules& rules) {
  std::string table =
      "| room (`src/host/`) | what lives there | may use | door |\n"
      "|---|---|---|---|\n";
  for (const auto& name : rules.room_order) {
    const RoomRule& room = rules.rooms.at(name);
    std::string uses;
    for (const auto& use : room.uses) {
      uses += (uses.empty() ? "" : ", ") + use;
    }
    std::string doors;
    for (const auto& door : room.doors) {
      doors += (doors.empty() ? "`" : ", `") + door + "`";
    }
    table += "| `" + name + "/` | " + room.about + " | " + (uses.empty() ? "—" : uses) + " | " +
             (doors.empty() ? "—" : doors) + " |\n";
  }
  return table;
}

}  // namespace yomitas::testing
