// What a newcomer's first command lines get from the executable itself: a folder whose images are
// one level down says how many and names --recursive, `--summary -` writes the table to standard
// output (from yomitas and from the export helper alike), and a mistyped command is named before
// anything else is looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/export_command.h"
#include "support/read_file.h"
#include "support/test_folder.h"

namespace yomitas {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kImage = 65536;

void writeImage(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(kImage, '\1');
}

// The whole line run by the shell: standard output and error together.
testing::Outcome run(const std::string& line) {
  const auto result = testing::runCommand(line);
  return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, result.output};
}

TEST(CommandWordsProcess, AFolderWithImagesOnlyInSubfoldersNamesRecursive) {
  const testing::TestFolder folder;
  writeImage(folder / "parent" / "a" / "ONE.IMG");
  writeImage(folder / "parent" / "a" / "TWO.IMG");
  writeImage(folder / "parent" / "b" / "c" / "THREE.IMG");
  fs::create_directories(folder / "empty" / "sub");
  const std::string exe = YOMITAS_EXECUTABLE;
  const std::string out = " -o " + (folder / "out").string() + " ";
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {exe + " render" + out + (folder / "parent").string(),
       "yomitas render: no .IMG files found in " + (folder / "parent").string() +
           " (3 images in sub-folders: add --recursive)\n"},
      {exe + " export -f png" + out + (folder / "parent" / "b").string(),
       "yomitas export: no .IMG files found in " + (folder / "parent" / "b").string() +
           " (1 image in sub-folders: add --recursive)\n"},
      {exe + " render" + out + (folder / "empty").string(),
       "yomitas render: no .IMG files found in " + (folder / "empty").string() + "\n"},
  };
  for (const Case& c : cases) {
    const testing::Outcome outcome = run(c.line);
    EXPECT_EQ(outcome.status, 4) << c.line;
    EXPECT_EQ(outcome.output, c.message) << c.line;
  }
}

TEST(CommandWordsProcess, ADashSummaryGoesToStandardOutput) {
  const testing::TestFolder folder;
  writeImage(folder / "in" / "ONE.IMG");
  const fs::path in = folder / "in";
  const std::string row = (in / "ONE.IMG").string() + ",ONE.IMG,65536,1,65536,1.0000,65536,";
  for (const std::string format : {"none", "png", "dicom"}) {
    const std::string out = format == "none" ? "" : " -o " + (folder / format).string();
    const fs::path err = folder / (format + ".err");
    // Standard error apart: what is left on standard output is the table alone.
    const testing::Outcome outcome =
        run("cd " + folder.path().string() + " && { " + std::string(YOMITAS_EXECUTABLE) +
            " export -f " + format + out + " --summary - " + in.string() + " 2>" + err.string() +
            "; }");
    EXPECT_EQ(outcome.status, 0) << format << ": " << testing::readFile(err);
    EXPECT_TRUE(outcome.output.starts_with("path,dos_name,")) << format << ": " << outcome.output;
    EXPECT_NE(outcome.output.find("\r\n" + row), std::string::npos)
        << format << ": " << outcome.output;
    EXPECT_FALSE(fs::exists(folder / "-")) << "no file named -";
  }
}

TEST(CommandWordsProcess, AMistypedCommandIsNamedFirst) {
  const testing::TestFolder folder;
  const testing::Outcome outcome =
      run("cd " + folder.path().string() + " && " + YOMITAS_EXECUTABLE + " rendr --out x DIR");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.output,
            "yomitas: unknown command \"rendr\" (did you mean render?)\n"
            "Run with --help for more information.\n");
}

}  // namespace
}  // namespace yomitas
