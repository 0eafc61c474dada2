// Names in export's own messages (a summary refused or not written, a file-set's directory not
// written) have their control characters spelt out, as the batch's lines have: an ESC or a BEL in
// a name never reaches the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/export_command.h"
#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using yomitas::testing::exportRun;
using yomitas::testing::Outcome;
using yomitas::testing::TestFolder;

constexpr const char* kTitle = "\x1b]0;t\x07";  // sets a terminal's title when written raw
constexpr const char* kSpelt = "\\x1B]0;t\\x07";

TEST(ExportMessageNames, ControlCharactersInNamesAreSpeltOut) {
  struct Case {
    const char* name;
    std::string arguments;  // @ is the case's folder, ^ the name with control characters
    const char* message;    // what the message holds after the spelt-out name
  };
  const Case cases[] = {
      {"a summary over an input", "--format png --summary '@/^.csv' --out @/out @/a",
       ".csv would be written over the input"},
      {"a summary that cannot be written", "--format png --summary '@/^file/s.csv' --out @/out @/a",
       "file"},
      {"a file-set's directory not written",
       "--format dicom --dicomdir --patient-id P1 --out '@/out^' @/a", "/DICOMDIR was not written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder folder("yomitas-message-names");
    fs::create_directories(folder / "a");
    std::ofstream(folder / "a" / "X.IMG", std::ios::binary) << std::string(65536, '\x07');
    fs::create_symlink(folder / "a" / "X.IMG", folder / (std::string(kTitle) + ".csv"));
    std::ofstream(folder / (std::string(kTitle) + "file")) << "";  // a file where a folder goes
    fs::create_directories(folder / (std::string("out") + kTitle) / "DICOMDIR");
    std::string arguments = c.arguments;
    for (std::size_t at; (at = arguments.find('@')) != std::string::npos;) {
      arguments.replace(at, 1, folder.path().string());
    }
    for (std::size_t at; (at = arguments.find('^')) != std::string::npos;) {
      arguments.replace(at, 1, kTitle);
    }
    const Outcome run = exportRun(arguments);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(std::string(kSpelt) + c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find_first_of("\x1b"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace yomitas::exporting
