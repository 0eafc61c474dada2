// A stack's frames read again for writing: each as it was first read, or, when its file changed
// or went in between, an error naming the image and why, so that the stack is not written.
#include "host/export/command/frames_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/export/formats/export_error.h"
#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

void writeImage(const fs::path& path, char mark) {
  std::ofstream(path, std::ios::binary) << std::string(viewer::kImageBytes, mark);
}

TEST(FramesRead, EachFrameAsFirstReadOrAnErrorNamingIt) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& second)> between;  // done to the second frame's file
    const char* error;                                    // empty: both frames read back
  };
  const Case cases[] = {
      {"unchanged", [](const fs::path&) {}, ""},
      {"rewritten with other counts", [](const fs::path& file) { writeImage(file, '\3'); },
       "B.IMG changed while it was written"},
      {"removed", [](const fs::path& file) { fs::remove(file); }, "B.IMG cannot be read again: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TestFolder folder("yomitas-frames-read");
    std::vector<host::BatchJob> jobs(2);
    std::vector<FrameCheck> checks;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
      const std::string name = k == 0 ? "A.IMG" : "B.IMG";
      writeImage(folder / name, static_cast<char>(k + 1));
      jobs[k].source = folder / name;
      jobs[k].drive = fs::canonical(folder.path());
      jobs[k].dos_name = name;
      checks.push_back(
          frameCheck(std::vector<uint8_t>(viewer::kImageBytes, static_cast<uint8_t>(k + 1))));
    }
    c.between(folder / "B.IMG");
    DosImageReader reader;
    viewer::CountImage image{};
    const std::vector<std::size_t> stack = {1, 0};  // the stack's order is not the jobs'
    FramesRead frames(stack, jobs, checks, reader, image);
    if (c.error[0] == '\0') {
      EXPECT_EQ(frames.samples(0)[0], 2);
      EXPECT_EQ(frames.samples(1)[0], 1);
      continue;
    }
    try {
      frames.samples(0);
      ADD_FAILURE() << "no error";
    } catch (const ExportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace yomitas::exporting
