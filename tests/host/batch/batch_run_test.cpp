// A batch's run at its limits: fewer threads than asked is the batch done on those the system
// gives, said once; memory running out is one message and the run's end, never an abort; a
// standard error whose reader has gone loses the messages, not the work, and the status says so.
// The workers here write one small file for each image.
#include "host/batch/batch_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>
#include <string>
#include <system_error>

#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

constexpr int kImages = 12;

class BatchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(folder_ / "in");
    for (int k = 0; k < kImages; ++k) {
      std::ofstream(folder_ / "in" / ("I" + std::to_string(k) + ".IMG"), std::ios::binary)
          << std::string(65536, '\x40');
    }
  }

  BatchRequest request(unsigned jobs) const {
    BatchRequest batch;
    batch.command = "yomitas test";
    batch.done_verb = "done";
    batch.inputs = {folder_ / "in"};
    batch.jobs = jobs;
    batch.out_directory = folder_ / "out";
    return batch;
  }

  // A worker that writes out/STEM.txt for each image, and refuses those refused says.
  BatchWorkerFactory writer(const std::function<bool(const std::string&)>& refused = {}) const {
    return [out = folder_ / "out", refused] {
      return [out, refused](const BatchJob& job, BatchOutputs& outputs) -> BatchVerdict {
        const std::string name = job.output_stem.filename().string();
        if (refused && refused(name)) {
          return BatchVerdict(std::string("refused"));
        }
        outputs.write(out / (name + ".txt"), "x");
        return {};
      };
    };
  }

  std::size_t written() const {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) {
      count += entry.path().extension() == ".txt" ? 1 : 0;
    }
    return count;
  }

  testing::TestFolder folder_{"batch-run"};
};

// The system gives some threads, or none beyond the caller's: every image is done either way,
// and one line says how many threads there are.
TEST_F(BatchRun, FewerThreadsThanAskedDoTheWholeBatchAndSaySoOnce) {
  for (const int given : {3, 0}) {
    SCOPED_TRACE(given);
    std::error_code ignored;
    fs::remove_all(folder_ / "out", ignored);
    BatchRequest batch = request(8);
    std::atomic<int> started = 0;
    batch.start_thread = [&started, given](std::function<void()> body) {
      if (started++ >= given) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      }
      return std::jthread(std::move(body));
    };
    std::ostringstream err;
    const int status = runBatch(batch, writer(), err, false);
    EXPECT_EQ(status, exit_status::kOk) << err.str();
    EXPECT_EQ(written(), std::size_t{kImages});
    const std::string expected =
        "the system gave " + std::to_string(given == 0 ? 1 : given) + " of 8 threads (" +
        std::make_error_code(std::errc::resource_unavailable_try_again).message() +
        "); the batch goes on with those\n";
    EXPECT_EQ(err.str().find(expected), err.str().rfind(expected)) << err.str();
    EXPECT_NE(err.str().find("yomitas test: --jobs 8: " + expected), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("done 12 of 12"), std::string::npos) << err.str();
  }
}

// Memory running out in an image, or in making a thread's worker, on one thread or many: the
// run ends with "out of memory" and nothing else said about it.
TEST_F(BatchRun, OutOfMemoryEndsTheRunWithOneMessage) {
  struct Case {
    const char* name;
    unsigned jobs;
    bool in_factory;
  };
  for (const Case& c :
       {Case{"an image, one thread", 1, false}, Case{"an image, 4 threads", 4, false},
        Case{"a worker, 4 threads", 4, true}}) {
    SCOPED_TRACE(c.name);
    std::atomic<int> images = 0;
    const BatchWorkerFactory factory = [&images, &c]() -> BatchWorker {
      if (c.in_factory) {
        throw std::bad_alloc();
      }
      return [&images](const BatchJob&, BatchOutputs&) -> BatchVerdict {
        if (++images == 3) {
          throw std::bad_alloc();
        }
        return {};
      };
    };
    std::ostringstream err;
    try {
      runBatch(request(c.jobs), factory, err, false);
      ADD_FAILURE() << "the run went on";
    } catch (const HostError& error) {
      EXPECT_STREQ(error.what(), "out of memory");
    }
    EXPECT_EQ(err.str().find("bad_alloc"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("done"), std::string::npos) << err.str();
  }
}

// Standard error a pipe whose reader has gone, and an image to report on every line: the batch
// (in a child process, whose standard error is that pipe) writes every other image and ends with
// status 1 instead of dying of SIGPIPE.
TEST_F(BatchRun, StandardErrorWithoutAReaderLosesTheMessagesNotTheWork) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDERR_FILENO);
    // A message for every other image.
    const auto odd = [](const std::string& name) { return name.back() % 2 == 1; };
    ::_exit(runBatch(request(4), writer(odd), std::cerr, false));
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), exit_status::kSomeFailed);
  EXPECT_EQ(written(), std::size_t{kImages / 2});
}

// Every image done but the summary line lost: status 1, not 0.
TEST_F(BatchRun, MessagesThatCannotBeWrittenMakeTheStatusAFailure) {
  std::ostringstream err;
  err.setstate(std::ios::badbit);
  EXPECT_EQ(runBatch(request(1), writer(), err, false), exit_status::kFailure);
  EXPECT_EQ(written(), std::size_t{kImages});
}

}  // namespace
}  // namespace yomitas::host
