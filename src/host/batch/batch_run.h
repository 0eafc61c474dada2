// A batch command's run: the output directory made, the plan of the inputs, every output checked
// against the inputs before anything is written, the images shared out over the jobs' threads,
// each image done by a worker of the thread's own, every image that could not be done reported
// with its reason, a summary, and the status the command ends with. SIGINT or SIGTERM stops the
// batch between images; the run then ends by that signal once nothing is left half-written.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/batch/batch_outputs.h"
#include "host/batch/batch_plan.h"

namespace yomitas::host {

// What a command's ending adds to the summary line ("; skipped 3 already there", each part
// starting "; "), and whether what it did failed for some image, which ends the run with
// exit_status::kSomeFailed. A line with more to say is shown even for one image.
struct BatchEnding {
  std::string more;
  bool failed = false;
};

struct BatchRequest {
  std::string command;    // as messages name it: "yomitas render"
  std::string done_verb;  // what the summary says was done to an image: "rendered"
  std::vector<std::filesystem::path> inputs;
  bool recursive = false;
  unsigned jobs = 1;
  std::filesystem::path out_directory;
  FileSync sync = FileSync::kNone;
  // The outputs a job is known to write before it is done, checked before anything is written.
  std::function<std::vector<std::filesystem::path>(const BatchJob& job)> outputs;
  // Told the plan before any image is done, for a command whose outputs depend on the whole of
  // it (a folder's order, its stack), with the files it reads to check an output of its own
  // against; the plan, its jobs and the inputs live until runBatch returns.
  std::function<void(const BatchPlan& plan, const InputFiles& inputs)> planned = {};
  // Whether the images' outputs are their own or their folder's (see OutputNaming).
  OutputNaming naming = OutputNaming::kPerImage;
  // Run once every image is done, before the summary line, unless a signal stopped the batch:
  // what the command does with the whole batch's outputs (sends them, say), told whether to stop.
  std::function<BatchEnding(const std::function<bool()>& stop)> ending = {};
  // Starts a thread that runs body; throws std::system_error when the system gives no more
  // threads. None starts a std::jthread.
  std::function<std::jthread(std::function<void()> body)> start_thread = {};
};

// What a worker says when it has done its part of a job: the job was done (no reason) or not
// (the reason); or its verdict waits on other jobs, as a stack's frames are written or refused
// together once the last is read. settled gives the verdicts of jobs that waited and are decided
// now, which may include the job in hand.
struct BatchVerdict {
  // A job done, or not done for reason: what a worker of one image returns.
  BatchVerdict(
      std::optional<std::string> why = std::nullopt)  // NOLINT(google-explicit-constructor)
      : reason(std::move(why)) {}
  static BatchVerdict later() {
    BatchVerdict verdict;
    verdict.waits = true;
    return verdict;
  }

  std::optional<std::string> reason;
  bool waits = false;
  std::vector<std::pair<const BatchJob*, std::optional<std::string>>> settled;
};

// Does one image, writing through outputs, and says what became of it (and of jobs that waited).
// An exception is reported as the image's reason.
using BatchWorker = std::function<BatchVerdict(const BatchJob& job, BatchOutputs& outputs)>;
// Makes the worker of one thread; its state (a scratch directory, say) lives as long as it.
using BatchWorkerFactory = std::function<BatchWorker()>;

// More images than this get a progress line, when err is a terminal.
inline constexpr std::size_t kFewImages = 8;

// 0 when every image was done, exit_status::kSomeFailed when one was not, a folder could not be
// read or no image was found, exit_status::kFailure when its messages could not all be written
// (standard error a pipe whose reader has gone: the work goes on without them); throws HostError
// when the output directory cannot be made, or with "out of memory" when memory ran out (the
// batch then stops as for a signal, its images in hand finished or abandoned, and nothing else is
// said). Fewer threads than jobs asked for is not a failure: the batch runs on those the system
// gives, at least this one, and says so once. Does not return when a signal stopped the batch:
// the process ends by that signal.
int runBatch(const BatchRequest& request, const BatchWorkerFactory& make_worker, std::ostream& err,
             bool err_is_terminal);

}  // namespace yomitas::host
