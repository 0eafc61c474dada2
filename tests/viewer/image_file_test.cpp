// Reading .IMG files through the DOS services on real temporary directories: a complete file
// replaces the count image, anything less leaves image and maximum exactly as they were.
#include "viewer/image_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_filesystem.h"
#include "platform/memory.h"

namespace yomitas::viewer {
namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture, and with it an empty temporary directory that the DOS layer sees
// as drive A:. Tests write host files there and read them back by DOS path.
class ImageFileTest : public ::testing::Test {
 protected:
  ImageFileTest() { fs::create_directories(root_ / "ECHODATA"); }

  // mkdtemp replaces the six X characters in place, so it needs a writable buffer. The function is
  // static because it runs while the members are still being initialised.
  static fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "yomitas-img-XXXXXX").string();
    return mkdtemp(pattern.data());
  }
  ~ImageFileTest() override { fs::remove_all(root_); }

  // Opening truncates an existing file, so a name can be reused with a smaller size. The stream
  // closes on return, before any read starts.
  void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(root_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  // The blank-padded 50-byte path text the chooser hands over.
  static std::vector<uint8_t> pathText(const std::string& path) {
    // The path must fit in 50 bytes, as the copy has no limit of its own. A:\ECHODATA\CT01.IMG
    // takes 20 and leaves 30 blanks, with no terminating zero.
    std::vector<uint8_t> text(50, ' ');
    std::copy(path.begin(), path.end(), text.begin());
    return text;
  }

  // image_, max_count_ and status_ carry over between calls, which lets a test compare the state
  // after a failed read with that of the read before it.
  void read(const std::string& path) {
    file_.ReadImage(pathText(path), image_, max_count_, status_);
  }

  // Declaration order matters: dos_ needs root_ and memory_, and file_ needs dos_. The constructor
  // body then finds root_ already created.
  fs::path root_ = makeRoot();
  platform::Memory memory_;
  platform::DosFileSystem dos_{
      {platform::DriveMapping{'A', root_}}, memory_, [] { return uint8_t{3}; }};
  ImageFile file_{dos_};
  CountImage image_{};
  int32_t max_count_ = 0;
  int32_t status_ = -1;
};

// Because 7 is odd, any 256 consecutive bytes hold every value once. A full-size pattern therefore
// has maximum 255, and data displaced by less than 256 bytes does not match.
std::vector<uint8_t> pattern(std::size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
  return bytes;
}

TEST_F(ImageFileTest, CompleteFileReplacesTheImageByteForByte) {
  auto bytes = pattern(kImageBytes, 3);
  // The pattern would have 92h here. The change breaks its 256-byte repetition, so a displacement
  // by a whole period shows too.
  bytes[12345] = 0xFF;
  writeFile("ECHODATA/CT01.IMG", bytes);
  read("A:\\ECHODATA\\CT01.IMG");
  EXPECT_EQ(status_, 0);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image_.begin()));
  EXPECT_EQ(max_count_, 255);
}

TEST_F(ImageFileTest, MaximumReadsSamplesUnsigned) {
  // The signed reading would report 128 for an all-black image and 0 for a top sample of 80h.
  writeFile("BLACK.IMG", std::vector<uint8_t>(kImageBytes, 0x00));
  read("A:\\BLACK.IMG");
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(max_count_, 0);
  auto bytes = std::vector<uint8_t>(kImageBytes, 0x10);
  // The top sample is the very last byte, so the maximum is right only if the scan reaches the
  // end.
  bytes[65535] = 0x80;
  writeFile("MID.IMG", bytes);
  read("A:\\MID.IMG");
  EXPECT_EQ(max_count_, 128);
}

TEST_F(ImageFileTest, ShortFileIsInvalidDataAndLeavesTheEarlierImage) {
  const auto first = pattern(kImageBytes, 1);
  writeFile("FIRST.IMG", first);
  read("A:\\FIRST.IMG");
  // Without a good first image, the checks for an unchanged one would prove nothing.
  ASSERT_EQ(status_, 0);
  const int32_t first_max = max_count_;
  // The sizes run from no data to one byte too few. FFh differs from the first image's pattern, so
  // even a partial copy would show.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, kImageBytes - 1}) {
    writeFile("SHORT.IMG", std::vector<uint8_t>(size, 0xFF));
    read("A:\\SHORT.IMG");
    EXPECT_EQ(status_, 13) << size << " bytes";
    EXPECT_TRUE(std::equal(first.begin(), first.end(), image_.begin())) << size << " bytes";
    EXPECT_EQ(max_count_, first_max) << size << " bytes";
  }
}

TEST_F(ImageFileTest, EmptyFileAtStartUpLeavesTheImageAllZero) {
  writeFile("EMPTY.IMG", {});
  read("A:\\EMPTY.IMG");
  EXPECT_EQ(status_, 13);
  EXPECT_EQ(image_, CountImage{});
  EXPECT_EQ(max_count_, 0);
}

TEST_F(ImageFileTest, LongerFileContributesItsFirst65536Bytes) {
  auto bytes = pattern(kImageBytes, 5);
  bytes.resize(kImageBytes + 5000, 0xFF);
  // The image part becomes 20h while the 5000 extra bytes stay FFh, so counting any of them would
  // raise the maximum to 255.
  std::fill(bytes.begin(), bytes.begin() + kImageBytes, uint8_t{0x20});
  writeFile("LONG.IMG", bytes);
  read("A:\\LONG.IMG");
  EXPECT_EQ(status_, 0);
  CountImage expected{};
  expected.fill(0x20);
  EXPECT_EQ(image_, expected);
  EXPECT_EQ(max_count_, 0x20);
}

TEST_F(ImageFileTest, OpenFailuresGiveTheDosCodeAndChangeNothing) {
  const auto first = pattern(kImageBytes, 9);
  writeFile("FIRST.IMG", first);
  read("A:\\FIRST.IMG");
  const int32_t first_max = max_count_;
  fs::create_directories(root_ / "DIR.IMG");
  struct Case {
    const char* name;
    const char* path;
    int32_t status;
  };
  // The DOS codes are 2 for file not found, 3 for path not found and 5 for access denied.
  for (const Case& c : {Case{"missing file", "A:\\ECHODATA\\NONE.IMG", 2},
                        Case{"missing directory", "A:\\NOWHERE\\CT01.IMG", 3},
                        Case{"a directory", "A:\\DIR.IMG", 5}}) {
    read(c.path);
    EXPECT_EQ(status_, c.status) << c.name;
    EXPECT_TRUE(std::equal(first.begin(), first.end(), image_.begin())) << c.name;
    EXPECT_EQ(max_count_, first_max) << c.name;
  }
}

TEST_F(ImageFileTest, ReadingNeverChangesTheFile) {
  const auto bytes = pattern(kImageBytes, 4);
  writeFile("KEEP.IMG", bytes);
  const auto before = fs::last_write_time(root_ / "KEEP.IMG");
  read("A:\\KEEP.IMG");
  read("A:\\KEEP.IMG");
  EXPECT_EQ(fs::last_write_time(root_ / "KEEP.IMG"), before);
  EXPECT_EQ(fs::file_size(root_ / "KEEP.IMG"), kImageBytes);
}

TEST(ImageFileSamples, BundledSamplesReadAsTheirHostBytes) {
  const fs::path data = fs::path(YOMITAS_SOURCE_DIR) / "data";
  platform::Memory memory;
  platform::DosFileSystem dos({platform::DriveMapping{'A', data}}, memory,
                              [] { return uint8_t{3}; });
  ImageFile file(dos);
  for (const char* name : {"CT01", "MR01", "ANKLE", "ECHO01", "ECHO06"}) {
    std::ifstream in(data / "ECHODATA" / (std::string(name) + ".IMG"), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> host((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // The comparison below runs over the host length, so a longer file would read past the end of
    // image.
    ASSERT_EQ(host.size(), kImageBytes) << name;
    CountImage image{};
    int32_t max_count = -1;
    int32_t status = -1;
    std::string path = std::string("A:\\ECHODATA\\") + name + ".IMG";
    // This path is passed at its exact length, without the blank padding used by the fixture.
    file.ReadImage(std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size()), image,
                   max_count, status);
    EXPECT_EQ(status, 0) << name;
    EXPECT_TRUE(std::equal(host.begin(), host.end(), image.begin())) << name;
    EXPECT_EQ(max_count, *std::max_element(host.begin(), host.end())) << name;
  }
}

}  // namespace
}  // namespace yomitas::viewer
