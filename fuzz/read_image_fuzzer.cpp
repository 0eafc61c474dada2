// An image file of any length (the runs allow up to 200,000 bytes) on a real drive, read by
// ReadImage through the MS-DOS services. Beyond not crashing it checks the round trip: a file of
// 65,536 bytes or more gives status 0, its first 65,536 bytes as the image and their maximum;
// a shorter one gives 13 and leaves the image and the maximum exactly as they were. The file on
// disk is unchanged afterwards, and the read left no handle open (all 15 open again).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "file_bytes.h"
#include "fuzz_input.h"
#include "platform/dos_filesystem.h"
#include "platform/memory.h"
#include "temp_directory.h"
#include "viewer/image_file.h"

namespace {

using yomitas::platform::DosFileSystem;
using yomitas::viewer::CountImage;
using yomitas::viewer::kImageBytes;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "read_image: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // One drive and one machine memory for the process (ReadImage keeps nothing in the memory);
  // each input replaces the file and gets its own DOS services, so no handle carries over.
  static const yomitas::fuzz::TempDirectory drive;
  static yomitas::platform::Memory memory;
  const auto file = drive.path() / "IMAGE.IMG";
  check(yomitas::fuzz::writeFile(file, data, size, true), "cannot write the image file");
  DosFileSystem dos({{'A', drive.path()}}, memory, [] { return uint8_t{3}; });
  yomitas::viewer::ImageFile image_file(dos);

  // A blank-padded path, as the program holds it.
  std::array<uint8_t, 80> path{};
  path.fill(' ');
  const char name[] = "A:\\IMAGE.IMG";
  std::memcpy(path.data(), name, sizeof name - 1);

  CountImage image;
  image.fill(0xA5);
  const CountImage before = image;
  int32_t max_count = -7;
  int32_t status = -1;
  image_file.ReadImage(path, image, max_count, status);

  if (size >= kImageBytes) {
    check(status == 0, "a whole file was refused");
    check(std::equal(image.begin(), image.end(), data), "the image is not the file's bytes");
    check(max_count == *std::max_element(data, data + kImageBytes), "wrong maximum");
  } else {
    check(status == yomitas::platform::dos_error::kInvalidData, "a short file was not status 13");
    check(image == before && max_count == -7, "a short read changed the image");
  }
  const auto on_disk = yomitas::fuzz::readFile(file);
  check(on_disk && on_disk->size() == size &&
            std::equal(on_disk->begin(), on_disk->end(), reinterpret_cast<const char*>(data)),
        "the file on disk changed");

  std::array<uint16_t, DosFileSystem::kMaxHandles> handles{};
  for (auto& handle : handles) {
    check(dos.open(std::span(path).first(sizeof name - 1), 0, handle) == 0, "a handle leaked");
  }
  for (const uint16_t handle : handles) {
    dos.close(handle);
  }
  return 0;
}
