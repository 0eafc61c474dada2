// The MS-DOS file services on host directories: a whole find-first/find-next pass over N host
// files (half of them with long names that need aliases), warm (names already known) and cold
// (a fresh file system that names every entry first; ns_per_entry counts the whole pass), and an
// image read through DOS handles next to the same read with plain open/read/close. A fresh file
// system per image, as a batch gives every image: one file looked up, opened and read, alone and
// after the chooser's listing of the first 300 entries, in folders of 1, 2,000 and 100,000
// entries, with the drive naming its folder itself (Fresh...) and with the folder's names read
// once and shared (Shared...), beside the cost of reading those names once (ReadFolderNames).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_filesystem.h"
#include "platform/dos_folder_names.h"

namespace {

namespace fs = std::filesystem;
using yomitas::platform::DosFileSystem;
using yomitas::platform::DosText;
using yomitas::platform::Memory;

DosText text(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A host directory of files made for the run and removed after it.
class Tree {
 public:
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "dosbench-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

void makeFiles(const fs::path& directory, int count) {
  fs::create_directories(directory);
  for (int k = 0; k < count; ++k) {
    const std::string digits = std::to_string(1'000'000 + k).substr(1);
    const std::string name =
        k % 2 == 0 ? "f" + digits + ".img" : "long file name " + digits + ".img";
    ::close(::open((directory / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  }
}

struct Dos {
  explicit Dos(const fs::path& drive)
      : memory(std::make_unique<Memory>()),
        dos(std::make_unique<DosFileSystem>(
            std::vector<yomitas::platform::DriveMapping>{{'A', drive}}, *memory,
            [] { return uint8_t{3}; })) {
    dos->setDta(memory->allocate(yomitas::platform::dta::kSize));
  }
  std::unique_ptr<Memory> memory;
  std::unique_ptr<DosFileSystem> dos;
};

int64_t findPass(DosFileSystem& dos) {
  int64_t entries = 0;
  for (uint16_t status = dos.findFirst(text("A:\\*.*"), 0x10); status == 0;
       status = dos.findNext()) {
    ++entries;
  }
  return entries;
}

void findWarm(benchmark::State& state, const fs::path& drive) {
  Dos dos(drive);
  int64_t entries = findPass(*dos.dos);  // names every entry once, as the first listing does
  for (auto _ : state) {
    entries = findPass(*dos.dos);
    benchmark::DoNotOptimize(entries);
  }
  state.SetItemsProcessed(state.iterations() * entries);
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(state.iterations() * entries) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void findCold(benchmark::State& state, const fs::path& drive) {
  int64_t entries = 0;
  for (auto _ : state) {
    auto dos = std::make_unique<Dos>(drive);
    entries = findPass(*dos->dos);
    benchmark::DoNotOptimize(entries);
    // The program never takes its file system down, so the teardown is not timed.
    state.PauseTiming();
    dos.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * entries);
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(state.iterations() * entries) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The host work a listing cannot avoid: read the directory and stat every entry once.
void hostFloor(benchmark::State& state, const fs::path& drive) {
  int64_t entries = 0;
  for (auto _ : state) {
    entries = 0;
    DIR* dir = ::opendir(drive.c_str());
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info {};
      benchmark::DoNotOptimize(::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW));
      ++entries;
    }
    ::closedir(dir);
  }
  state.SetItemsProcessed(state.iterations() * entries);
  state.counters["ns_per_entry"] =
      benchmark::Counter(static_cast<double>(state.iterations() * entries) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

constexpr std::size_t kChunk = 16384;

void readThroughDos(benchmark::State& state, const fs::path& drive) {
  Dos dos(drive);
  std::array<uint8_t, kChunk> buffer{};
  for (auto _ : state) {
    uint16_t handle = 0;
    if (dos.dos->open(text("A:\\ECHODATA\\CT01.IMG"), 0, handle) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    for (int k = 0; k < 4; ++k) {
      uint16_t count = 0;
      dos.dos->read(handle, buffer, count);
      benchmark::DoNotOptimize(count);
    }
    dos.dos->close(handle);
  }
  state.SetBytesProcessed(state.iterations() * 4 * static_cast<int64_t>(kChunk));
}

void readPlain(benchmark::State& state, const fs::path& file) {
  std::array<uint8_t, kChunk> buffer{};
  for (auto _ : state) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    for (int k = 0; k < 4; ++k) {
      benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * 4 * static_cast<int64_t>(kChunk));
}

constexpr int kChooserEntries = 300;

// A folder of count entries: CT01.IMG (one image's bytes) and count - 1 others named as in
// makeFiles.
fs::path makeImageFolder(const fs::path& directory, int count) {
  makeFiles(directory, count - 1);
  std::ofstream(directory / "CT01.IMG", std::ios::binary) << std::string(65536, '\x42');
  return directory;
}

bool openAndRead(DosFileSystem& dos, std::array<uint8_t, kChunk>& buffer) {
  uint16_t handle = 0;
  if (dos.open(text("A:\\CT01.IMG"), 0, handle) != 0) {
    return false;
  }
  for (int k = 0; k < 4; ++k) {
    uint16_t count = 0;
    dos.read(handle, buffer, count);
    benchmark::DoNotOptimize(count);
  }
  dos.close(handle);
  return true;
}

// The first entries of A:\*.*, as many as the chooser takes.
int64_t chooserPass(DosFileSystem& dos) {
  int64_t entries = 0;
  for (uint16_t status = dos.findFirst(text("A:\\*.*"), 0x10);
       status == 0 && entries < kChooserEntries; status = dos.findNext()) {
    ++entries;
  }
  return entries;
}

// One image's DOS work on a file system of its own: optionally the chooser's listing, then the
// file's lookup, open and read.
void freshImage(benchmark::State& state, std::vector<yomitas::platform::DriveMapping> drives,
                bool list) {
  Memory memory;
  const auto dta = memory.allocate(yomitas::platform::dta::kSize);
  std::array<uint8_t, kChunk> buffer{};
  for (auto _ : state) {
    auto dos = std::make_unique<DosFileSystem>(drives, memory, [] { return uint8_t{3}; });
    dos->setDta(dta);
    if (list) {
      benchmark::DoNotOptimize(chooserPass(*dos));
    }
    if (!openAndRead(*dos, buffer)) {
      state.SkipWithError("open failed");
      break;
    }
    state.PauseTiming();
    dos.reset();
    state.ResumeTiming();
  }
}

void readFolderNames(benchmark::State& state, const fs::path& folder) {
  for (auto _ : state) {
    int error = 0;
    benchmark::DoNotOptimize(yomitas::platform::DosFolderNames::read(folder, error));
  }
}

void registerFreshImage(const fs::path& folder, int count) {
  const std::string n = "/" + std::to_string(count);
  int error = 0;
  const std::vector<yomitas::platform::DriveMapping> own{{'A', folder}};
  const std::vector<yomitas::platform::DriveMapping> shared{
      {'A', folder, yomitas::platform::DosFolderNames::read(folder, error)}};
  for (const bool list : {false, true}) {
    const std::string what = list ? "ListOpenRead" : "OpenRead";
    benchmark::RegisterBenchmark(("Fresh" + what + n).c_str(), freshImage, own, list)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("Shared" + what + n).c_str(), freshImage, shared, list)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark(("ReadFolderNames" + n).c_str(), readFolderNames, folder)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const Tree tree;
  for (const int count : {1'000, 10'000, 100'000}) {
    const fs::path drive = tree.root() / ("n" + std::to_string(count));
    makeFiles(drive, count);
    benchmark::RegisterBenchmark(("FindPassWarm/" + std::to_string(count)).c_str(), findWarm, drive)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FindPassCold/" + std::to_string(count)).c_str(), findCold, drive)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("HostReaddirStat/" + std::to_string(count)).c_str(), hostFloor,
                                 drive)
        ->Unit(benchmark::kMillisecond);
  }
  const fs::path image_drive = tree.root() / "image";
  fs::create_directories(image_drive / "ECHODATA");
  std::ofstream(image_drive / "ECHODATA" / "CT01.IMG", std::ios::binary)
      << std::string(65536, '\x42');
  benchmark::RegisterBenchmark("ImageReadThroughDos", readThroughDos, image_drive);
  benchmark::RegisterBenchmark("ImageReadPlainHost", readPlain,
                               image_drive / "ECHODATA" / "CT01.IMG");
  for (const int count : {1, 2'000, 100'000}) {
    registerFreshImage(makeImageFolder(tree.root() / ("image" + std::to_string(count)), count),
                       count);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
