// A batch command's run: the output directory made, the plan of the inputs, the images shared
// out over the jobs' threads, each image done by a worker of the thread's own, every image that
// could not be done reported with its reason, and the status the command ends with.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/batch/batch_plan.h"

namespace yomitas::host {

struct BatchRequest {
  std::string command;  // as messages name it: "yomitas render"
  std::vector<std::filesystem::path> inputs;
  bool recursive = false;
  unsigned jobs = 1;
  std::filesystem::path out_directory;
  // Told the plan before any image is done, for a command whose outputs depend on the whole of
  // it (a folder's order, its stack); the plan and its jobs live until runBatch returns.
  std::function<void(const BatchPlan& plan)> planned = {};
};

// Does one image: nothing when it was done, or the reason it was not. An exception is reported
// as the image's reason too.
using BatchWorker = std::function<std::optional<std::string>(const BatchJob& job)>;
// Makes the worker of one thread; its state (a scratch directory, say) lives as long as it.
using BatchWorkerFactory = std::function<BatchWorker()>;

// More images than this get a progress line, when err is a terminal.
inline constexpr std::size_t kFewImages = 8;

// 0 when every image was done, exit_status::kSomeFailed when one was not (or none was found);
// throws HostError when the output directory cannot be made.
int runBatch(const BatchRequest& request, const BatchWorkerFactory& make_worker, std::ostream& err,
             bool err_is_terminal);

}  // namespace yomitas::host
