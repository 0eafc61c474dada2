#include "host/batch/batch_run.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "host/batch/batch_reporter.h"
#include "host/batch/batch_signals.h"
#include "host/batch/leftovers.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

using ThreadStarter = std::function<std::jthread(std::function<void()> body)>;

std::jthread startThread(const ThreadStarter& start, std::function<void()> body) {
  return start ? start(std::move(body)) : std::jthread(std::move(body));
}

// The jobs shared out over the threads. Memory running out in any of them, or a worker that
// cannot be made, stops them all between images, as a signal does; run() then says which.
class BatchJobs {
 public:
  BatchJobs(const std::vector<BatchJob>& jobs, const BatchWorkerFactory& make_worker,
            BatchOutputs& outputs, BatchReporter& reporter, const BatchSignals& signals)
      : jobs_(jobs),
        make_worker_(make_worker),
        outputs_(outputs),
        reporter_(reporter),
        signals_(signals) {}

  // Rethrows what stopped a worker: std::bad_alloc, or why a worker could not be made.
  void run(unsigned threads, const ThreadStarter& start) {
    const std::size_t count = std::min<std::size_t>(threads, jobs_.size());
    if (count <= 1) {
      work();  // one job or one image: a thread of its own would only cost its start
    } else {
      startWorkers(threads, count, start);
    }
    if (out_of_memory_) {
      throw std::bad_alloc();
    }
    if (failure_) {
      std::rethrow_exception(failure_);
    }
  }

 private:
  // count of the threads asked for (fewer when there are fewer jobs).
  void startWorkers(unsigned threads, std::size_t count, const ThreadStarter& start) {
    std::vector<std::jthread> workers;
    workers.reserve(count);
    try {
      while (workers.size() < count) {
        workers.push_back(startThread(start, [this] { work(); }));
      }
    } catch (const std::system_error& error) {
      // As many as the system gives; with none, this thread does the work.
      reporter_.remark("--jobs " + std::to_string(threads) + ": the system gave " +
                       std::to_string(std::max<std::size_t>(workers.size(), 1)) + " of " +
                       std::to_string(count) + " threads (" + error.code().message() +
                       "); the batch goes on with those");
      if (workers.empty()) {
        work();
      }
    }
  }

  bool stopping() const {
    return signals_.stopSignal() != 0 || out_of_memory_.load(std::memory_order_relaxed) ||
           failed_.load(std::memory_order_relaxed);
  }

  void work() noexcept {
    try {
      const BatchWorker worker = make_worker_();
      // A signal stops the batch between images: the one in hand is finished first.
      for (std::size_t k = next_++; k < jobs_.size() && !stopping(); k = next_++) {
        doJob(worker, jobs_[k]);
      }
    } catch (const std::bad_alloc&) {
      out_of_memory_ = true;
    } catch (...) {
      const std::lock_guard lock(failure_mutex_);
      if (!failure_) {
        failure_ = std::current_exception();
      }
      failed_ = true;
    }
  }

  // What the worker says of the job, reported; memory running out is left to work().
  void doJob(const BatchWorker& worker, const BatchJob& job) {
    try {
      const BatchVerdict verdict = worker(job, outputs_);
      for (const auto& [settled, reason] : verdict.settled) {
        report(*settled, reason);
      }
      if (!verdict.waits) {
        report(job, verdict.reason);
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& error) {
      reporter_.failed(job.source, error.what());
    }
  }

  void report(const BatchJob& job, const std::optional<std::string>& reason) {
    if (reason) {
      reporter_.failed(job.source, *reason);
    } else {
      reporter_.done();
    }
  }

  const std::vector<BatchJob>& jobs_;
  const BatchWorkerFactory& make_worker_;
  BatchOutputs& outputs_;
  BatchReporter& reporter_;
  const BatchSignals& signals_;
  std::atomic<std::size_t> next_ = 0;
  std::atomic<bool> out_of_memory_ = false;
  std::atomic<bool> failed_ = false;
  std::mutex failure_mutex_;
  std::exception_ptr failure_;
};

// Sets aside every job with an output that cannot be written (an input's name, a name too long),
// before any is written.
void refuseUnwritable(const BatchRequest& request, const InputFiles& inputs, BatchPlan& plan) {
  if (!request.outputs) {
    return;
  }
  // Jobs that remain keep their order; a refused one moves to the problems, so the total still
  // counts it.
  std::vector<BatchJob> writable;
  for (BatchJob& job : plan.jobs) {
    std::optional<std::string> problem;
    for (const fs::path& output : request.outputs(job)) {
      if ((problem = outputProblem(inputs, output))) {
        break;
      }
    }
    if (problem) {
      plan.problems.push_back({job.source, *problem});
    } else {
      writable.push_back(std::move(job));
    }
  }
  plan.jobs = std::move(writable);
}

// Gives "a", "a or b", or "a, b or c".
std::string folderList(const std::vector<fs::path>& inputs) {
  std::string list;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    list += (k == 0 ? "" : k + 1 == inputs.size() ? " or " : ", ") + inputs[k].string();
  }
  return list;
}

// Where a batch without --recursive found nothing: how many images its folders' subfolders hold,
// as " (N images in sub-folders: add --recursive)", or nothing when they hold none.
std::string inSubfolders(const std::vector<std::filesystem::path>& inputs) {
  const BatchPlan below = planBatch(inputs, true);
  const std::size_t images = below.jobs.size() + below.problems.size();
  if (images == 0) {
    return "";
  }
  return " (" + std::to_string(images) + (images == 1 ? " image" : " images") +
         " in sub-folders: add --recursive)";
}
}  // namespace

int runBatch(const BatchRequest& request, const BatchWorkerFactory& make_worker, std::ostream& err,
             bool err_is_terminal) {
  const timespec started = leftoverClock();
  BatchSignals signals;
  std::error_code error;
  fs::create_directories(request.out_directory, error);
  if (error || !fs::is_directory(request.out_directory)) {
    throw HostError("cannot make the directory " + request.out_directory.string() +
                    (error ? ": " + error.message() : ""));
  }
  BatchPlan plan = planBatch(
      request.inputs, request.recursive, [&signals] { return signals.stopSignal() != 0; },
      request.naming);
  const InputFiles inputs(plan.inputs, plan.input_ids);
  refuseUnwritable(request, inputs, plan);
  if (request.planned) {
    request.planned(plan, inputs);
  }
  const std::size_t total = plan.jobs.size() + plan.problems.size();
  BatchReporter reporter(err, request.command, request.done_verb, total,
                         err_is_terminal && total > kFewImages);
  for (const BatchProblem& problem : plan.folder_problems) {
    reporter.folderFailed(problem.source, problem.reason);
  }
  for (const BatchProblem& note : plan.notes) {
    reporter.note(note.source, note.reason);
  }
  for (const BatchProblem& problem : plan.problems) {
    reporter.failed(problem.source, problem.reason);
  }
  BatchOutputs outputs(inputs, request.out_directory, request.sync);
  // Several images are asked after each one whether to stop (a look at an atomic, through the
  // watcher); one image, on this thread, needs neither the watcher nor its thread.
  if (plan.jobs.size() > 1) {
    signals.watch();
  }
  try {
    BatchJobs(plan.jobs, make_worker, outputs, reporter, signals)
        .run(request.jobs, request.start_thread);
  } catch (const std::bad_alloc&) {
    reporter.finish(false, 0);  // the progress line ended: the one message follows
    throw HostError("out of memory");
  }
  try {
    outputs.flushFolders();
  } catch (const HostError& flush_error) {
    reporter.folderFailed(request.out_directory, flush_error.what());
  }
  BatchEnding ending;
  if (request.ending && signals.stopSignal() == 0) {
    signals.watch();  // an ending may wait on the network, where a caught signal would be EINTR
    ending = request.ending([&signals] { return signals.stopSignal() != 0; });
  }
  if (signals.stopSignal() == 0) {
    // After the work, so that it never delays an image.
    if (const std::size_t removed = removeLeftovers(outputs.writtenFolders(), started)) {
      ending.more += "; removed " + std::to_string(removed) +
                     (removed == 1 ? " temporary file or folder" : " temporary files and folders") +
                     " that stopped runs left";
    }
  }
  const int stop_signal = signals.finish();
  reporter.finish(total > 0 && (total > 1 || err_is_terminal || !ending.more.empty()), stop_signal,
                  ending.more);
  if (stop_signal != 0) {
    endBySignal(stop_signal);
  }
  if (total == 0) {
    err << request.command << ": no .IMG files found in " << folderList(request.inputs)
        << (request.recursive ? "" : inSubfolders(request.inputs)) << "\n";
    return exit_status::kSomeFailed;
  }
  if (reporter.failures() > 0 || ending.failed) {
    return exit_status::kSomeFailed;
  }
  // Standard error gone (a pipe whose reader stopped): the work is done, its messages are not.
  return err.good() ? exit_status::kOk : exit_status::kFailure;
}

}  // namespace yomitas::host
