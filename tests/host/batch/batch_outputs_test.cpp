// A batch's outputs written into folders it makes: a folder made or written into once is not
// looked at again for each file, yet one removed while the batch runs is made again.
#include "host/batch/batch_outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BatchOutputs, AFolderRemovedWhileTheBatchRunsIsMadeAgain) {
  const testing::TestFolder folder("yomitas-outputs");
  const InputFiles inputs({});
  BatchOutputs outputs(inputs, folder / "out", FileSync::kNone);
  outputs.write(folder / "out/a/one.png", "one");
  fs::remove_all(folder / "out/a");
  outputs.write(folder / "out/a/two.png", "two");
  EXPECT_EQ(contentOf(folder / "out/a/two.png"), "two");
  EXPECT_FALSE(fs::exists(folder / "out/a/one.png"));
}

}  // namespace
}  // namespace yomitas::host
