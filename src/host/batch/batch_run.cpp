#include "host/batch/batch_run.h"

#include <atomic>
#include <exception>
#include <ostream>
#include <system_error>
#include <thread>

#include "host/batch/batch_reporter.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

class BatchJobs {
 public:
  BatchJobs(const std::vector<BatchJob>& jobs, const BatchWorkerFactory& make_worker,
            BatchReporter& reporter)
      : jobs_(jobs), make_worker_(make_worker), reporter_(reporter) {}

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
    for (std::size_t k = next_++; k < jobs_.size(); k = next_++) {
      const BatchJob& job = jobs_[k];
      try {
        if (const auto reason = worker(job)) {
          reporter_.failed(job.source, *reason);
        } else {
          reporter_.done();
        }
      } catch (const std::exception& error) {
        reporter_.failed(job.source, error.what());
      }
    }
  }

  const std::vector<BatchJob>& jobs_;
  const BatchWorkerFactory& make_worker_;
  BatchReporter& reporter_;
  std::atomic<std::size_t> next_ = 0;
};

}  // namespace

int runBatch(const BatchRequest& request, const BatchWorkerFactory& make_worker, std::ostream& err,
             bool err_is_terminal) {
  std::error_code error;
  fs::create_directories(request.out_directory, error);
  if (error || !fs::is_directory(request.out_directory)) {
    throw HostError("cannot make the directory " + request.out_directory.string() +
                    (error ? ": " + error.message() : ""));
  }
  const BatchPlan plan = planBatch(request.inputs, request.recursive);
  const std::size_t total = plan.jobs.size() + plan.problems.size();
  BatchReporter reporter(err, request.command, total, err_is_terminal && total > kFewImages);
  for (const BatchProblem& problem : plan.problems) {
    reporter.failed(problem.source, problem.reason);
  }
  BatchJobs(plan.jobs, make_worker, reporter).run(request.jobs);
  reporter.finish();
  if (total == 0) {
    err << request.command << ": no .IMG files found\n";
    return exit_status::kSomeFailed;
  }
  return reporter.failures() == 0 ? exit_status::kOk : exit_status::kSomeFailed;
}

}  // namespace yomitas::host
