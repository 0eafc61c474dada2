// Which input an output would be written over: by its name (as named or resolved), by the file
// there (a hard link), never through a link that leads to an input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/batch/batch_outputs.h"
#include "host/batch/batch_plan.h"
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

// The same found from what the plan already knows of a folder's images as from looking again:
// among them a link, whose target a hard link at the output's place is.
TEST(InputFiles, WhatThePlanFoundServesAsALookAgain) {
  const yomitas::testing::TestFolder folder("yomitas-input-ids");
  const fs::path top = folder.path();
  fs::create_directories(top / "in");
  fs::create_directories(top / "real");
  fs::create_directories(top / "out");
  std::ofstream(top / "real" / "R.IMG", std::ios::binary) << std::string(65536, '\x40');
  std::ofstream(top / "in" / "A.IMG", std::ios::binary) << std::string(65536, '\x40');
  fs::create_symlink(top / "real" / "R.IMG", top / "in" / "L.IMG");
  fs::create_hard_link(top / "real" / "R.IMG", top / "out" / "L.png");
  fs::create_hard_link(top / "in" / "A.IMG", top / "out" / "A.png");
  const BatchPlan plan = planBatch({top / "in"}, false);
  ASSERT_EQ(plan.jobs.size(), 2u);
  const InputFiles looked(plan.inputs);
  const InputFiles known(plan.inputs, plan.input_ids);
  for (const char* name : {"L.png", "A.png", "B.png"}) {
    const fs::path output = top / "out" / name;
    EXPECT_EQ(known.writtenOver(output), looked.writtenOver(output)) << name;
    EXPECT_EQ(known.writtenOver(output).has_value(), std::string(name) != "B.png") << name;
  }
}

}  // namespace
}  // namespace yomitas::host
