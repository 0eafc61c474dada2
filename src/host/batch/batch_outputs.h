// How a batch command writes its outputs: never over one of its inputs (the same file, by device
// and inode, or the same path once resolved), each under its final name only when it is whole
// (a new file renamed into place), and with --sync each file and then its folder flushed to the
// disk before the command ends.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/batch/batch_plan.h"
#include "host/batch/resolved_folders.h"
#include "host/support/replace_file.h"

namespace yomitas::host {

// The files a batch reads, to tell whether a name it would write is one of them. Keeps a
// reference to inputs, which must outlive it.
class InputFiles {
 public:
  // ids, when given, holds what the plan already found of each input (as BatchPlan::input_ids):
  // those inputs are not looked at again.
  explicit InputFiles(const std::vector<std::filesystem::path>& inputs,
                      const std::vector<std::optional<FileIds>>& ids = {});

  // The input that writing output would replace: the name is an input's name or the name it
  // leads to, or the file there is an input's (a hard link, say). A link there that leads to an
  // input is not: the link is replaced, not written through.
  std::optional<std::filesystem::path> writtenOver(const std::filesystem::path& output) const;
  // The same, with entry the text of the output's name with its folder already resolved.
  std::optional<std::filesystem::path> writtenOver(const std::filesystem::path& output,
                                                   std::string_view entry) const;

  // The folders of the batch resolved once each, its inputs' and its outputs'.
  ResolvedFolders& folders() const { return folders_; }

 private:
  const std::vector<std::filesystem::path>& inputs_;
  mutable ResolvedFolders folders_;
  // Each to its input's place in inputs_.
  std::map<std::pair<dev_t, ino_t>, std::size_t> files_;
  // By the resolved name's text: resolved names have one spelling.
  TextMap<std::size_t> paths_;
};

// Why output cannot be written by a batch: an input it would replace, or a name longer than its
// folder's file system takes; nothing when it can be.
std::optional<std::string> outputProblem(const InputFiles& inputs,
                                         const std::filesystem::path& output);

class BatchOutputs {
 public:
  // The outputs go under out_directory, which may have been made for them.
  BatchOutputs(const InputFiles& inputs, const std::filesystem::path& out_directory, FileSync sync)
      : inputs_(inputs), out_directory_(out_directory), sync_(sync) {}

  // Writes bytes under path, making its folders; throws HostError with the reason when path
  // cannot be written, and then writes nothing there.
  void write(const std::filesystem::path& path, std::string_view bytes);
  // The same for a file that fill writes through its descriptor (replaceFileThrough), a piece
  // at a time; fill may be called again when the folder has to be made once more.
  void writeThrough(const std::filesystem::path& path, const FillFile& fill);

  // Moves a finished file from a scratch folder (on the same file system) to path, with the same
  // checks.
  void move(const std::filesystem::path& from, const std::filesystem::path& path);

  // With FileSync::kFlushed, flushes every folder written into or made, and the one above
  // out_directory; throws HostError when one cannot be. Called once every output is written.
  void flushFolders();

  // The folders outputs were written into, and out_directory.
  std::vector<std::filesystem::path> writtenFolders() const;

 private:
  void check(const std::filesystem::path& path) const;
  bool madeFolder(const std::filesystem::path& folder);
  void wrote(const std::filesystem::path& path);

  const InputFiles& inputs_;
  std::filesystem::path out_directory_;
  FileSync sync_;
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> folders_;          // to flush
  std::set<std::filesystem::path> made_folders_;     // written into: known to be there
  std::set<std::filesystem::path> written_folders_;  // each output's, as named
};

}  // namespace yomitas::host
