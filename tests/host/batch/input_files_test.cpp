// Which input an output would be written over: by its name (as named or resolved), by the file
// there (a hard link), never through a link that leads to an input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/batch/batch_outputs.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

TEST(InputFiles, AnOutputIsWrittenOverTheInputItNamesOrIs) {
  const yomitas::testing::TestFolder folder("yomitas-input-files");
  const fs::path top = folder.path();
  fs::create_directory(top / "in");
  fs::create_directory_symlink(top / "in", top / "via");
  const std::vector<fs::path> inputs = {top / "in" / "A.IMG", top / "in" / "B.IMG",
                                        top / "via" / "C.IMG"};
  for (const fs::path& input : inputs) {
    std::ofstream(input) << "x";
  }
  fs::create_hard_link(top / "in" / "B.IMG", top / "hard.png");
  fs::create_symlink(top / "in" / "A.IMG", top / "soft.png");
  const InputFiles files(inputs);
  const struct {
    fs::path output;
    std::optional<fs::path> input;
  } cases[] = {
      {top / "in" / "B.IMG", inputs[1]}, {top / "via" / ".." / "in" / "C.IMG", inputs[2]},
      {top / "in" / "C.IMG", inputs[2]}, {top / "hard.png", inputs[1]},
      {top / "soft.png", std::nullopt},  {top / "in" / "D.IMG", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(files.writtenOver(c.output), c.input) << c.output;
  }
}

}  // namespace
}  // namespace yomitas::host
