// Reading a batch's image through the stand-in DOS: when the host's descriptors run out, the
// image's message is MS-DOS's "too many open files" and names the host's error beside it.
#include "host/export/command/dos_image_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

TEST(DosImageReader, DescriptorsRunOutIsErrorFourWithTheHostsReason) {
  const testing::TestFolder folder("yomitas-reader");
  std::ofstream(folder / "CT01.IMG", std::ios::binary) << std::string(viewer::kImageBytes, '\1');
  host::BatchJob job;
  job.source = folder / "CT01.IMG";
  job.drive = fs::canonical(folder.path());
  job.dos_name = "CT01.IMG";
  DosImageReader reader;
  viewer::CountImage image{};
  ASSERT_EQ(reader.read(job, image), std::nullopt);

  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  const int lowest_free = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  rlimit lowered = before;
  lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const std::optional<std::string> problem = reader.read(job, image);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(*problem, std::string("cannot be read: the DOS layer has too many open files (error "
                                  "4; the host: ") +
                          std::strerror(EMFILE) + ")");
}

}  // namespace
}  // namespace yomitas::exporting
