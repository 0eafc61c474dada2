// A folder's DOS names read once and shared: a drive given them shows the same names, listings
// and files as a drive that reads the folder itself, keeps those names when the folder changes
// afterwards (a new entry is not seen, a vanished one is absent, a replaced folder is read
// afresh), and still applies every host check at use. Each test builds its own tree under a
// fresh mkdtemp.
#include "platform/dos_folder_names.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_filesystem.h"
#include "platform/temp_tree.h"

namespace yomitas::platform {
namespace {

namespace fs = std::filesystem;

DosText text(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::shared_ptr<const DosFolderNames> readNames(const fs::path& folder) {
  int error = 0;
  auto names = DosFolderNames::read(folder, error);
  EXPECT_NE(names, nullptr) << folder << ": errno " << error;
  return names;
}

// Drive A: on the tree's drive folder, naming it itself or through shared names.
struct Drive {
  explicit Drive(const TempTree& tree, std::shared_ptr<const DosFolderNames> names = nullptr)
      : dos({{'A', tree.drive(), std::move(names)}}, memory, [] { return uint8_t{3}; }) {
    dos.setDta(dta);
  }

  // What a search hands out: per entry the DTA's bytes from the attribute on (attribute, time,
  // date, size, name), then the status that ended it.
  std::vector<std::string> search(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> entries;
    uint16_t status = dos.findFirst(text(pattern), mask);
    for (; status == 0; status = dos.findNext()) {
      std::string bytes;
      for (std::size_t k = dta::kAttribute; k < dta::kSize; ++k) {
        bytes += static_cast<char>(memory.read8(dta.linear() + static_cast<uint32_t>(k)));
      }
      entries.push_back(bytes);
    }
    entries.push_back("status " + std::to_string(status));
    return entries;
  }
  std::vector<std::string> names(const std::string& pattern, uint8_t mask = 0x10) {
    std::vector<std::string> found = search(pattern, mask);
    EXPECT_EQ(found.back(), "status 18") << pattern;
    found.pop_back();
    for (std::string& entry : found) {
      entry = entry.substr(dta::kName - dta::kAttribute);
      entry.resize(entry.find('\0'));
    }
    return found;
  }
  // The file's bytes, or "status N" when it does not open.
  std::string read(const std::string& path) {
    uint16_t handle = 0;
    if (const uint16_t status = dos.open(text(path), 0, handle)) {
      return "status " + std::to_string(status);
    }
    std::array<uint8_t, 256> buffer{};
    uint16_t count = 0;
    dos.read(handle, buffer, count);
    dos.close(handle);
    return std::string(buffer.begin(), buffer.begin() + count);
  }

  Memory memory;
  FarPointer dta = memory.allocate(dta::kSize);
  DosFileSystem dos;
};

TEST(DosFolderNames, SharedNamesShowTheSameNamesListingsAndFilesAsAnOwnRead) {
  TempTree tree;
  struct Case {
    const char* name;
    std::string host;
    std::string dos;
  };
  const Case cases[] = {
      {"an 8.3 name", "ct01.img", "CT01.IMG"},
      {"long names sharing a stem, first", "longfile one.img", "LONGFI~1.IMG"},
      {"long names sharing a stem, second", "longfile two.img", "LONGFI~2.IMG"},
      {"a real name that looks like an alias", "LONGFI~3.IMG", "LONGFI~3.IMG"},
      {"long names sharing a stem, past a taken alias", "longfile zz.img", "LONGFI~4.IMG"},
      {"clash after upper-casing, own name", "SAME.IMG", "SAME.IMG"},
      {"clash after upper-casing, alias", "same.img", "SAME~1.IMG"},
      {"kanji and kana, too long",
       "\xe7\x94\xbb\xe5\x83\x8f\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.img",
       "\x89\xE6\x91\x9C\x83\x66~1.IMG"},  // 画像データ
      {"hiragana that fit", "\xe3\x81\x82\xe3\x81\x84.img", "\x82\xA0\x82\xA2.IMG"},  // あい
      {"half-width katakana", "\xef\xbd\xb6\xef\xbe\x99\xef\xbe\x83.img", "\xB6\xD9\xC3.IMG"},
      {"hidden", ".hidden", "HIDDEN~1"},
  };
  for (const Case& c : cases) {
    tree.file("A/" + c.host, c.host);
  }
  tree.file("A/Sub Dir/IN.IMG", "in");
  tree.file("outside/SECRET.IMG", "secret");
  fs::create_symlink("../outside/SECRET.IMG", tree.path("A/out.img"));
  ASSERT_EQ(::mkfifo(tree.path("A/pipe.img").c_str(), 0644), 0);

  const auto names = readNames(tree.drive());
  ASSERT_NE(names, nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(names->dosName(c.host).value_or("none"), c.dos) << c.name;
  }
  EXPECT_EQ(names->dosName("Sub Dir").value_or("none"), "SUBDIR~1");
  EXPECT_FALSE(names->dosName("out.img")) << "a link leading outside takes no name";

  Drive own(tree);
  Drive shared(tree, names);
  EXPECT_EQ(shared.names("A:\\*.*", 0x16).size(), std::size(cases) + 2)
      << "every entry, the subdirectory and the FIFO (a system entry)";
  for (const auto& [pattern, mask] : std::vector<std::pair<std::string, uint8_t>>{
           {"A:\\*.*", 0x16},
           {"A:\\*.*", 0x10},
           {"A:\\*.IMG", 0x00},
           {"A:\\LONGFI~?.IMG", 0x10},
           {"A:\\NONE.*", 0x10},
           {"A:\\SUBDIR~1\\*.*", 0x10},
       }) {
    EXPECT_EQ(shared.search(pattern, mask), own.search(pattern, mask))
        << pattern << " mask " << +mask;
  }
  for (const Case& c : cases) {
    EXPECT_EQ(shared.read("A:\\" + c.dos), c.host) << c.name;
  }
  EXPECT_EQ(shared.read("a:\\longfi~2.img"), "longfile two.img") << "case does not matter";
  EXPECT_EQ(shared.read("A:\\SUBDIR~1\\IN.IMG"), "in");
  EXPECT_EQ(shared.read("A:\\OUT.IMG"), "status 2");
  EXPECT_EQ(shared.read("A:\\PIPE.IMG"), "status 5") << "a FIFO never opens";
}

// The rule for a folder that changes while a batch runs on its names read once: they stay the
// names its images were planned with, where a drive reading the folder itself would name it
// anew.
TEST(DosFolderNames, AFolderChangedAfterTheReadKeepsItsNamesAndShowsNoNewEntry) {
  TempTree tree;
  tree.file("A/longfile two.img", "two");
  tree.file("A/gone.img", "gone");
  tree.file("A/ct01.img", "old");
  const auto names = readNames(tree.drive());
  ASSERT_NE(names, nullptr);
  Drive before_change(tree, names);
  ASSERT_EQ(before_change.read("A:\\LONGFI~1.IMG"), "two");

  tree.file("A/longfile one.img", "one");  // would take ~1 in a read of its own
  fs::remove(tree.path("A/gone.img"));
  tree.file("A/ct01.img", "new content");

  Drive own(tree);
  EXPECT_EQ(own.names("A:\\*.*"),
            (std::vector<std::string>{"CT01.IMG", "LONGFI~1.IMG", "LONGFI~2.IMG"}));
  EXPECT_EQ(own.read("A:\\LONGFI~1.IMG"), "one");
  const auto expect_read_names = [](Drive& shared, const char* which) {
    EXPECT_EQ(shared.names("A:\\*.*"), (std::vector<std::string>{"CT01.IMG", "LONGFI~1.IMG"}))
        << which;
    EXPECT_EQ(shared.read("A:\\LONGFI~1.IMG"), "two") << which << ": the name stays";
    EXPECT_EQ(shared.read("A:\\LONGFI~2.IMG"), "status 2") << which << ": the newcomer";
    EXPECT_EQ(shared.read("A:\\GONE.IMG"), "status 2") << which;
    EXPECT_EQ(shared.read("A:\\CT01.IMG"), "new content") << which << ": the file as it is now";
  };
  expect_read_names(before_change, "a drive made before the change");
  Drive after_change(tree, names);
  expect_read_names(after_change, "a drive made after it");

  fs::rename(tree.drive(), tree.path("A.old"));
  tree.file("A/other.img", "other");
  Drive replaced(tree, names);
  EXPECT_EQ(replaced.names("A:\\*.*"), (std::vector<std::string>{"OTHER.IMG"}))
      << "another folder at the same path is read as without shared names";
  EXPECT_EQ(replaced.read("A:\\OTHER.IMG"), "other");
  EXPECT_EQ(replaced.read("A:\\CT01.IMG"), "status 2");
}

TEST(DosFolderNames, EntriesChangedAfterTheReadAreCheckedAgainAtUse) {
  TempTree tree;
  tree.file("A/file.img", "file");
  tree.file("A/target.img", "target");
  tree.file("outside/SECRET.IMG", "secret");
  fs::create_symlink("target.img", tree.path("A/link.img"));
  const auto names = readNames(tree.drive());
  ASSERT_NE(names, nullptr);
  Drive shared(tree, names);
  ASSERT_EQ(shared.read("A:\\LINK.IMG"), "target");

  fs::remove(tree.path("A/file.img"));
  ASSERT_EQ(::mkfifo(tree.path("A/file.img").c_str(), 0644), 0);
  fs::remove(tree.path("A/link.img"));
  fs::create_symlink("../outside/SECRET.IMG", tree.path("A/link.img"));

  EXPECT_EQ(shared.read("A:\\FILE.IMG"), "status 5") << "now a FIFO: never opened";
  EXPECT_EQ(shared.read("A:\\LINK.IMG"), "status 2") << "now leading outside: not followed";
  EXPECT_EQ(shared.names("A:\\*.*"), (std::vector<std::string>{"TARGET.IMG"}));
  EXPECT_EQ(shared.names("A:\\*.*", 0x04), (std::vector<std::string>{"FILE.IMG", "TARGET.IMG"}))
      << "the FIFO is a system entry";
}

// As a batch uses them: one set of names, many drives on threads of their own at once.
TEST(DosFolderNames, OneSetOfNamesServesDrivesOnManyThreadsAlike) {
  TempTree tree;
  constexpr int kFiles = 200;
  for (int k = 0; k < kFiles; ++k) {
    tree.file("A/long name " + std::to_string(1000 + k) + ".img", std::to_string(k));
  }
  const auto names = readNames(tree.drive());
  ASSERT_NE(names, nullptr);
  Drive own(tree);
  const std::vector<std::string> expected = own.names("A:\\*.IMG", 0);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFiles));
  std::vector<std::string> expected_contents;
  for (const std::string& name : expected) {
    expected_contents.push_back(own.read("A:\\" + name));
  }
  constexpr int kThreads = 8;
  std::vector<std::vector<std::string>> listed(kThreads);
  std::vector<std::vector<std::string>> contents(kThreads, std::vector<std::string>(kFiles));
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        Drive drive(tree, names);
        listed[t] = drive.names("A:\\*.IMG", 0);
        // Each thread opens the files in an order of its own.
        for (int k = 0; k < kFiles; ++k) {
          const int at = (k + t * kFiles / kThreads) % kFiles;
          contents[t][at] = drive.read("A:\\" + expected[at]);
        }
      });
    }
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(listed[t], expected) << "thread " << t;
    EXPECT_EQ(contents[t], expected_contents) << "thread " << t;
  }
}

TEST(DosFolderNames, NamesOnlyForTheFolderTheyWereReadFrom) {
  TempTree tree;
  fs::create_directory(tree.path("B"));
  EXPECT_THROW(Drive(tree, readNames(tree.path("B"))), std::invalid_argument);
  fs::create_directory_symlink("A", tree.path("toA"));
  const auto through_link = readNames(tree.path("toA"));
  ASSERT_NE(through_link, nullptr);
  EXPECT_EQ(through_link->root(), fs::canonical(tree.drive()).string());
  EXPECT_NO_THROW(Drive(tree, through_link)) << "the same folder, reached through a link";

  int error = 0;
  EXPECT_EQ(DosFolderNames::read(tree.path("missing"), error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace yomitas::platform
