/*
 * Renders a plan of images on several threads and reports how each one went. runRender makes the
 * output directory, plans the jobs, reports the inputs that cannot be rendered and starts the
 * workers. The workers share an atomic index, from which each claims its next job, and a Reporter
 * whose mutex keeps messages and progress whole. An image's failure is caught inside its worker,
 * so the rest go on; the failure count read after the workers have ended sets the exit status.
 */
#include "host/render_command.h"

#include <stdlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_error.h"
#include "host/options.h"
#include "host/render_images.h"
#include "host/render_session.h"
#include "host/replace_file.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The shortest time between two drawings of the progress line, unless a caller asks for one at
// once.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// The messages and the progress line of all jobs, one at a time.
class Reporter {
 public:
  Reporter(std::ostream& err, std::size_t total, bool progress)
      : err_(err), total_(total), progress_(progress), started_(Clock::now()) {}

  // The progress line is wiped before the message and drawn again after it, so the message gets a
  // line of its own. The private helpers take no lock and rely on the caller holding mutex_.
  void failed(const fs::path& source, const std::string& reason) {
    const std::lock_guard lock(mutex_);
    ++failed_;
    clearLine();
    err_ << "yomitas render: " << source.string() << ": " << reason << "\n";
    showProgress(true);
  }

  void done() {
    const std::lock_guard lock(mutex_);
    ++done_;
    showProgress(done_ == total_);
  }

  // Ends the progress line with a newline so that later output starts on a fresh line; when no
  // line is showing, nothing but the flush happens.
  void finish() {
    const std::lock_guard lock(mutex_);
    if (shown_) {
      showProgress(true);
      err_ << "\n";
    }
    err_.flush();
  }

  std::size_t failures() const {
    const std::lock_guard lock(mutex_);
    return failed_;
  }

 private:
  void clearLine() {
    if (shown_) {
      err_ << "\r\x1b[K";
      shown_ = false;
    }
  }

  void showProgress(bool now) {
    if (!progress_) {
      return;
    }
    const auto at = Clock::now();
    if (!now && at - last_shown_ < kProgressInterval) {
      return;
    }
    last_shown_ = at;
    const double seconds = std::chrono::duration<double>(at - started_).count();
    char line[128];
    std::snprintf(line, sizeof line, "\r\x1b[K%zu/%zu images", done_ + failed_, total_);
    err_ << line;
    if (failed_ > 0) {
      err_ << ", " << failed_ << " failed";
    }
    // The rate counts rendered images and leaves failures out: 30 done and 10 failed after 2
    // seconds shows 40 images and 15 images/s. The test keeps the division away from zero.
    if (seconds > 0) {
      std::snprintf(line, sizeof line, ", %.0f images/s", static_cast<double>(done_) / seconds);
      err_ << line;
    }
    err_.flush();
    shown_ = true;
  }

  std::ostream& err_;
  mutable std::mutex mutex_;
  std::size_t total_;
  bool progress_;
  Clock::time_point started_;
  Clock::time_point last_shown_{};
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  bool shown_ = false;
};

// A directory under --out that one job's printed pages go to before they are moved into place.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const fs::path& parent) {
    // mkdtemp writes the name it chose over the X's, so it needs a string of its own to change.
    // The directory lies under the output directory because rename cannot move a file to another
    // file system.
    std::string name = (parent / ".yomitas-render-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) {
      throw HostError("cannot make a directory in " + parent.string());
    }
    path_ = name;
  }
  ~ScratchDirectory() {
    // A destructor must not throw, so an error in removing the directory is dropped.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// OUT/NAME.png, and each printed page as OUT/NAME.page.png and .pdf (NAME.page-2.png and on for
// more pages), each moved into place by a rename.
void writeOutputs(const fs::path& out, const RenderJob& job, const RenderedImage& image) {
  const fs::path stem = out / job.output_stem;
  fs::create_directories(stem.parent_path());
  // The extension is appended to the name, not put in place of one, so a stem with a dot in it
  // keeps its full name.
  replaceFile(stem.string() + ".png", image.png);
  // page-001.png and page-001.pdf are one page.
  std::map<std::string, std::string> page_stems;
  for (const fs::path& printed : image.pages) {
    // Files with the same stem share one entry, made when the first of them is met. The map's size
    // after that is the page number: page-001.pdf and page-001.png both go to NAME.page,
    // page-002.pdf to NAME.page-2. The numbering relies on image.pages being in page order.
    const auto [at, added] = page_stems.emplace(printed.stem().string(), "");
    if (added) {
      const std::size_t page = page_stems.size();
      at->second = stem.string() + ".page" + (page == 1 ? "" : "-" + std::to_string(page));
    }
    const std::string to = at->second + printed.extension().string();
    if (std::rename(printed.c_str(), to.c_str()) != 0) {
      throw HostError("cannot write " + to + ": " + std::strerror(errno));
    }
  }
}

// Holds references, so the options, jobs and reporter must outlive it.
class RenderJobs {
 public:
  RenderJobs(const RenderOptions& options, const std::vector<RenderJob>& jobs, Reporter& reporter)
      : options_(options), jobs_(jobs), reporter_(reporter) {}

  void run() {
    // No more threads than images; an empty plan starts none. The jthreads join when the vector is
    // destroyed, so run() returns after the last worker has ended.
    const std::size_t threads = std::min<std::size_t>(options_.jobs, jobs_.size());
    std::vector<std::jthread> workers;
    for (std::size_t k = 0; k < threads; ++k) {
      workers.emplace_back([this] { work(); });
    }
  }

 private:
  void work() {
    const RenderSettings settings{
        RenderWindow{options_.level, options_.width, options_.colour_scale}, options_.picture,
        options_.hard_copy};
    std::optional<ScratchDirectory> pages;
    // The increment is atomic, so no two workers get the same index. A worker stops at the first
    // index past the end.
    for (std::size_t k = next_++; k < jobs_.size(); k = next_++) {
      const RenderJob& job = jobs_[k];
      // An exception leaving a thread's function would end the whole process, so it becomes this
      // image's failure and the loop goes on.
      try {
        // Made at the worker's first hard copy and then kept for its later images. Inside the try,
        // a directory that cannot be made fails just this image, and the next one tries again.
        if (settings.hard_copy && !pages) {
          pages.emplace(options_.out_directory);
        }
        const RenderedImage image = renderImage(job, settings, pages ? pages->path() : fs::path());
        if (image.drawn) {
          writeOutputs(options_.out_directory, job, image);
          reporter_.done();
        } else {
          reporter_.failed(job.source, image.reason);
        }
      } catch (const std::exception& error) {
        reporter_.failed(job.source, error.what());
      }
    }
  }

  const RenderOptions& options_;
  const std::vector<RenderJob>& jobs_;
  Reporter& reporter_;
  std::atomic<std::size_t> next_ = 0;
};

}  // namespace

int runRender(const RenderOptions& options, std::ostream& err, bool err_is_terminal) {
  std::error_code error;
  fs::create_directories(options.out_directory, error);
  if (error || !fs::is_directory(options.out_directory)) {
    throw HostError("cannot make the directory " + options.out_directory.string() +
                    (error ? ": " + error.message() : ""));
  }
  const RenderPlan plan = planRender(options.inputs, options.recursive);
  // Inputs the plan refused count too, so that the done and failed images add up to the total.
  const std::size_t total = plan.jobs.size() + plan.problems.size();
  Reporter reporter(err, total, err_is_terminal && total > kFewImages);
  for (const RenderProblem& problem : plan.problems) {
    reporter.failed(problem.source, problem.reason);
  }
  RenderJobs(options, plan.jobs, reporter).run();
  reporter.finish();
  if (total == 0) {
    err << "yomitas render: no .IMG files found\n";
    return kRenderSomeFailed;
  }
  return reporter.failures() == 0 ? exit_status::kOk : kRenderSomeFailed;
}

int renderMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool err_is_terminal) {
  const RenderCommandLine line = parseRenderCommandLine(argc, argv, out, err);
  if (!line.run) {
    return line.exit_status;
  }
  try {
    // Errors of single images do not come this far; what is caught here stopped the run as a
    // whole, such as an output directory that cannot be made.
    return runRender(line.options, err, err_is_terminal);
  } catch (const std::exception& error) {
    err << "yomitas render: " << error.what() << "\n";
    return exit_status::kFailure;
  }
}

}  // namespace yomitas::host
