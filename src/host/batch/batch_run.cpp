#include "host/batch/batch_run.h"

#include <atomic>
#include <exception>
#include <ostream>
#include <system_error>
#include <thread>

#include "host/batch/batch_reporter.h"
#include "host/batch/batch_signals.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

class BatchJobs {
 public:
  BatchJobs(const std::vector<BatchJob>& jobs, const BatchWorkerFactory& make_worker,
            BatchOutputs& outputs, BatchReporter& reporter, const BatchSignals& signals)
      : jobs_(jobs),
        make_worker_(make_worker),
        outputs_(outputs),
        reporter_(reporter),
        signals_(signals) {}

  void run(unsigned threads) {
    const std::size_t count = std::min<std::size_t>(threads, jobs_.size());
    if (count <= 1) {
      work();  // one job or one image: a thread of its own would only cost its start
      return;
    }
    std::vector<std::jthread> workers;
    for (std::size_t k = 0; k < count; ++k) {
      workers.emplace_back([this] { work(); });
    }
  }

 private:
  void work() {
    const BatchWorker worker = make_worker_();
    // A signal stops the batch between images: the one in hand is finished first.
    for (std::size_t k = next_++; k < jobs_.size() && signals_.stopSignal() == 0; k = next_++) {
      const BatchJob& job = jobs_[k];
      try {
        const BatchVerdict verdict = worker(job, outputs_);
        for (const auto& [settled, reason] : verdict.settled) {
          report(*settled, reason);
        }
        if (!verdict.waits) {
          report(job, verdict.reason);
        }
      } catch (const std::exception& error) {
        reporter_.failed(job.source, error.what());
      }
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
};

// Sets aside every job with an output that cannot be written (an input's name, a name too long),
// before any is written.
void refuseUnwritable(const BatchRequest& request, const InputFiles& inputs, BatchPlan& plan) {
  if (!request.outputs) {
    return;
  }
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

std::string folderList(const std::vector<fs::path>& inputs) {
  std::string list;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    list += (k == 0 ? "" : k + 1 == inputs.size() ? " or " : ", ") + inputs[k].string();
  }
  return list;
}

}  // namespace

int runBatch(const BatchRequest& request, const BatchWorkerFactory& make_worker, std::ostream& err,
             bool err_is_terminal) {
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
    request.planned(plan);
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
  BatchJobs(plan.jobs, make_worker, outputs, reporter, signals).run(request.jobs);
  try {
    outputs.flushFolders();
  } catch (const HostError& flush_error) {
    reporter.folderFailed(request.out_directory, flush_error.what());
  }
  BatchEnding ending;
  if (request.ending && signals.stopSignal() == 0) {
    ending = request.ending([&signals] { return signals.stopSignal() != 0; });
  }
  const int stop_signal = signals.finish();
  reporter.finish(total > 0 && (total > 1 || err_is_terminal || !ending.more.empty()), stop_signal,
                  ending.more);
  if (stop_signal != 0) {
    endBySignal(stop_signal);
  }
  if (total == 0) {
    err << request.command << ": no .IMG files found in " << folderList(request.inputs) << "\n";
    return exit_status::kSomeFailed;
  }
  return reporter.failures() == 0 && !ending.failed ? exit_status::kOk : exit_status::kSomeFailed;
}

}  // namespace yomitas::host
