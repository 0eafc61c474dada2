// What a batch command is asked to do: the image files named and those found in the folders named,
// each with the name its outputs get under --out, and how each is reached on the stand-in machine:
// its own host directory shown as drive A:, and the keys that choose it in the file chooser (its
// DOS name typed, or its row in the chooser's list when the name holds characters the name field
// does not take, such as the "~" of an alias or kana). A file that cannot be an image, or cannot
// be chosen, is set aside with the reason; a folder that cannot be read is reported by its own
// path and the walk goes on with the rest.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/batch/image_choice.h"
#include "host/support/shift_jis.h"
#include "platform/dos_folder_names.h"

namespace yomitas::host {

struct BatchJob {
  std::filesystem::path source;       // as named or found
  std::filesystem::path output_stem;  // under --out, without the extension
  std::filesystem::path drive;        // the image's own host directory, shown as A:
  // drive's DOS names, read once for the whole batch and shared by its machines
  std::shared_ptr<const platform::DosFolderNames> drive_names;
  std::string dos_name;  // the image's name there as the DOS layer shows it
  ImageChoice choice;
};

struct BatchProblem {
  std::filesystem::path source;
  std::string reason;
};

// What lstat, and for a link stat, said of a file when it was planned: where the name is, and
// where a link leads (when it leads anywhere).
struct FileIds {
  bool exists = false;  // lstat found the name
  bool link = false;
  std::pair<dev_t, ino_t> entry{};
  std::optional<std::pair<dev_t, ino_t>> target;
};

struct BatchPlan {
  std::vector<BatchJob> jobs;
  std::vector<BatchProblem> problems;         // images set aside
  std::vector<BatchProblem> folder_problems;  // folders that could not be read
  std::vector<BatchProblem> notes;            // what is done otherwise than asked, and why
  std::vector<std::filesystem::path> inputs;  // every file named or found, done or set aside
  // For each of inputs, what the plan found of it, when it looked (not for one set aside for
  // sharing another's output).
  std::vector<std::optional<FileIds>> input_ids;
};

// What a command writes for each image, which decides the clash planBatch checks: an output of
// each image's own, which two images must not share; or one per folder (a stack), whose names
// the command checks itself, so that folders with the same image names each keep all of theirs.
// Either way a file named twice is planned once.
enum class OutputNaming : uint8_t { kPerImage, kPerFolder };

// Files are taken as named; folders give the entries whose names end in .IMG in any case, sorted
// (with recursive, those of their subfolders too, the subfolders kept in the output name).
// Subfolders reached through a link are walked too, each folder once: a link to a folder already
// walked is noted and not followed again. stopped, when given, is asked between folders and ends
// the walk early.
BatchPlan planBatch(const std::vector<std::filesystem::path>& inputs, bool recursive,
                    const std::function<bool()>& stopped = {},
                    OutputNaming naming = OutputNaming::kPerImage);

// A DOS name as UTF-8 for a message or a table: Shift-JIS pairs and half-width katakana
// converted, other bytes beyond ASCII shown in hexadecimal.
std::string readableDosName(std::string_view name, ShiftJisConverter& converter);

}  // namespace yomitas::host
