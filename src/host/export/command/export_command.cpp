#include "host/export/command/export_command.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "host/batch/batch_run.h"
#include "host/export/command/dos_image_reader.h"
#include "host/export/command/export_layout.h"
#include "host/export/formats/csv_writer.h"
#include "host/export/formats/export_error.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/replace_file.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCommand = "yomitas export";

std::string_view asText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Whether a name is held already (by a file, or a link, which --skip-existing leaves as well).
bool present(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// A new file renamed into place, its folders made first.
void writeOutput(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  host::replaceFile(path, bytes);
}

// What the plan says of one file before it is read: where it is, its DOS name as text, its size
// and time.
struct PlannedFile {
  std::string dos_name;  // UTF-8
  FileTime modified;
  uint64_t size_bytes = 0;
  std::string problem;  // why the file could not be looked at, or empty
};

// What a worker thread keeps from one image to the next.
struct WorkerState {
  DosImageReader reader;
  viewer::CountImage image{};
};

// One run of the command: the layout of its plan, the frames of its stacks, the summary's rows
// and the writers' warnings. Workers share it; each job writes only its own slots, and a stack
// is written by the worker that finishes its last frame.
class ExportRun {
 public:
  // Throws ExportError when encoders have none for a format that writes files.
  ExportRun(const ExportOptions& options, const EncoderSet& encoders, Sender sender);

  void plan(const host::BatchPlan& plan);
  std::optional<std::string> exportJob(const host::BatchJob& job, WorkerState& worker,
                                       host::BatchOutputs& outputs);
  // The file an image's own output is written to (none with --stack or --format none).
  std::vector<fs::path> imageOutputs(const host::BatchJob& job) const;
  // Once every image is done: how many outputs were left as they were, and with --send every
  // output present sent, each one not stored named on err.
  host::BatchEnding ending(const std::function<bool()>& stop, std::ostream& err);
  // The notes and warnings gathered, once each; then the summary. False when the summary could
  // not be written (said on err).
  bool finish(std::ostream& err);

 private:
  std::optional<std::string> imageJob(std::size_t k, WorkerState& worker,
                                      host::BatchOutputs& outputs);
  std::optional<std::string> stackJob(std::size_t k, WorkerState& worker,
                                      host::BatchOutputs& outputs);
  std::optional<std::string> writeStack(std::size_t group, host::BatchOutputs& outputs);
  // Reads the image into samples: the source, or the reason it could not be read.
  std::optional<SourceImage> readSource(std::size_t k, viewer::CountImage& samples,
                                        WorkerState& worker, std::string& reason);
  void warn(const Warnings& warnings);
  void addRow(std::size_t k, const SourceImage& image, const std::string& output);
  fs::path outputOf(const fs::path& stem) const;
  // With --skip-existing, whether path is there already: then it is left and counted.
  bool keep(const fs::path& path);
  void send(const std::function<bool()>& stop, std::ostream& err, host::BatchEnding& ending);

  const ExportOptions& options_;
  const EncoderSet& encoders_;
  Encoder encode_ = nullptr;  // none with --format none
  Sender sender_ = nullptr;   // none in an executable that does not send
  std::span<const host::BatchJob> jobs_;
  std::unordered_map<const host::BatchJob*, std::size_t> index_;
  ExportLayout layout_;
  std::vector<PlannedFile> files_;
  std::string study_uid_;
  std::optional<struct stat> summary_;  // the summary file as it is before the run
  std::vector<std::string> notes_;
  // --stack: every job's frame, and per group how many of its jobs are still to come.
  std::vector<viewer::CountImage> frames_;
  std::vector<std::optional<SourceImage>> sources_;
  std::vector<std::atomic<std::size_t>> remaining_;
  std::vector<std::string> rows_;      // per job, the summary's row; empty when it was not read
  std::vector<fs::path> written_;      // per job, its output once it is there; empty when it is not
  std::vector<std::string> sent_;      // per job, with --send: "yes" or why its output was not sent
  std::atomic<std::size_t> kept_ = 0;  // outputs --skip-existing found there and left
  std::mutex warnings_mutex_;
  std::set<std::string> warnings_;
};

ExportRun::ExportRun(const ExportOptions& options, const EncoderSet& encoders, Sender sender)
    : options_(options),
      encoders_(encoders),
      encode_(encoders.encoderOf(options.format)),
      sender_(sender) {
  if (encode_ == nullptr && writesFiles(options.format)) {
    throw ExportError(std::string(formatRow(options.format).name) +
                      " files are not written by this executable");
  }
  if (sender_ == nullptr && options.send.sending()) {
    throw ExportError("files are not sent by this executable");
  }
}

void ExportRun::plan(const host::BatchPlan& plan) {
  jobs_ = plan.jobs;
  struct stat summary {};
  if (!options_.summary.empty() && ::stat(options_.summary.c_str(), &summary) == 0) {
    summary_ = summary;
  }
  layout_ = layoutExport(jobs_);
  const StudyNamer name_study = encoders_.studyNamer();
  study_uid_ = !options_.study_uid.empty() ? options_.study_uid
               : name_study != nullptr     ? name_study(layout_.folders)
                                           : std::string();
  host::ShiftJisConverter converter;
  files_.resize(jobs_.size());
  rows_.resize(jobs_.size());
  written_.resize(jobs_.size());
  for (std::size_t k = 0; k < jobs_.size(); ++k) {
    const host::BatchJob& job = jobs_[k];
    index_.emplace(&job, k);
    PlannedFile& file = files_[k];
    file.dos_name = host::readableDosName(job.dos_name, converter);
    struct stat info {};
    if (::stat(job.source.c_str(), &info) != 0) {
      file.problem = std::string("cannot be read: ") + std::strerror(errno);
      continue;
    }
    file.modified = {info.st_mtim.tv_sec, static_cast<int32_t>(info.st_mtim.tv_nsec)};
    file.size_bytes = static_cast<uint64_t>(info.st_size);
    if (summary_ && summary_->st_dev == info.st_dev && summary_->st_ino == info.st_ino) {
      throw host::HostError("--summary " + options_.summary.string() + " is one of the images");
    }
  }
  if (options_.stack) {
    frames_.resize(jobs_.size());
    sources_.resize(jobs_.size());
    remaining_ = std::vector<std::atomic<std::size_t>>(layout_.groups.size());
    for (std::size_t g = 0; g < layout_.groups.size(); ++g) {
      remaining_[g].store(layout_.groups[g].jobs.size());
    }
  }
}

fs::path ExportRun::outputOf(const fs::path& stem) const {
  return options_.out_directory /
         (stem.string() + std::string(formatRow(options_.format).extension));
}

std::optional<SourceImage> ExportRun::readSource(std::size_t k, viewer::CountImage& samples,
                                                 WorkerState& worker, std::string& reason) {
  const host::BatchJob& job = jobs_[k];
  if (!files_[k].problem.empty()) {
    reason = files_[k].problem;
    return std::nullopt;
  }
  if (const auto problem = worker.reader.read(job, samples)) {
    reason = *problem;
    return std::nullopt;
  }
  const PlannedFile& file = files_[k];
  return SourceImage{samples,       job.source.string(), file.dos_name, job.drive.string(),
                     file.modified, file.size_bytes};
}

void ExportRun::addRow(std::size_t k, const SourceImage& image, const std::string& output) {
  if (!options_.summary.empty()) {
    rows_[k] = summaryRow(image, output);
  }
}

void ExportRun::warn(const Warnings& warnings) {
  if (warnings.empty()) {
    return;
  }
  const std::lock_guard lock(warnings_mutex_);
  warnings_.insert(warnings.begin(), warnings.end());
}

std::vector<fs::path> ExportRun::imageOutputs(const host::BatchJob& job) const {
  if (options_.stack || encode_ == nullptr) {
    return {};
  }
  return {outputOf(job.output_stem)};
}

std::optional<std::string> ExportRun::exportJob(const host::BatchJob& job, WorkerState& worker,
                                                host::BatchOutputs& outputs) {
  const std::size_t k = index_.at(&job);
  return options_.stack ? stackJob(k, worker, outputs) : imageJob(k, worker, outputs);
}

std::optional<std::string> ExportRun::imageJob(std::size_t k, WorkerState& worker,
                                               host::BatchOutputs& outputs) {
  std::string reason;
  const auto source = readSource(k, worker.image, worker, reason);
  if (!source) {
    return reason;
  }
  if (encode_ == nullptr) {
    addRow(k, *source, "");
    return std::nullopt;
  }
  const ExportOutput output{std::span(&*source, 1), false, source->folder, study_uid_,
                            layout_.instance_number[k]};
  const fs::path path = outputOf(jobs_[k].output_stem);
  if (keep(path)) {
    addRow(k, *source, path.string());
    written_[k] = path;
    return std::nullopt;
  }
  // An image read is in the summary whether or not its file could be written.
  try {
    Warnings warnings;
    const std::vector<uint8_t> bytes = encode_(output, options_.settings, warnings);
    warn(warnings);
    outputs.write(path, asText(bytes));
  } catch (const std::exception&) {
    addRow(k, *source, "");
    throw;
  }
  addRow(k, *source, path.string());
  written_[k] = path;
  return std::nullopt;
}

std::optional<std::string> ExportRun::stackJob(std::size_t k, WorkerState& worker,
                                               host::BatchOutputs& outputs) {
  if (layout_.stack_clash[k]) {
    return layout_.stack_clash[k];
  }
  std::optional<std::string> reason;
  try {
    std::string problem;
    sources_[k] = readSource(k, frames_[k], worker, problem);
    if (!sources_[k]) {
      reason = problem;
    }
  } catch (const std::exception& error) {
    reason = error.what();
  }
  // The frames written by the other workers are seen by the one that counts the last down.
  if (remaining_[layout_.group_of[k]].fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (const auto failed = writeStack(layout_.group_of[k], outputs)) {
      reason = reason ? *reason + "; " + *failed : *failed;
    }
  }
  return reason;
}

std::optional<std::string> ExportRun::writeStack(std::size_t group, host::BatchOutputs& outputs) {
  const ExportGroup& stack = layout_.groups[group];
  std::vector<SourceImage> frames;
  for (const std::size_t k : stack.jobs) {
    if (sources_[k]) {
      frames.push_back(*sources_[k]);
    }
  }
  if (frames.empty()) {
    return std::nullopt;  // each of its images was reported already
  }
  const fs::path path = outputOf(stack.stack_stem);
  std::string written = path.string();
  std::optional<std::string> problem;
  try {
    if (!keep(path)) {
      Warnings warnings;
      const ExportOutput output{frames, true, stack.folder, study_uid_, 1};
      outputs.write(path, asText(encode_(output, options_.settings, warnings)));
      warn(warnings);
    }
  } catch (const std::exception& error) {
    written.clear();
    problem = "its folder's stack " + path.string() + " was not written: " + error.what();
  }
  for (const std::size_t k : stack.jobs) {
    if (sources_[k]) {
      addRow(k, *sources_[k], written);
      written_[k] = written;
    }
  }
  return problem;
}

bool ExportRun::keep(const fs::path& path) {
  if (!options_.skip_existing || !present(path)) {
    return false;
  }
  kept_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

host::BatchEnding ExportRun::ending(const std::function<bool()>& stop, std::ostream& err) {
  host::BatchEnding ending;
  if (options_.skip_existing) {
    ending.more += "; skipped " + std::to_string(kept_.load()) + " already there";
  }
  if (options_.send.sending()) {
    send(stop, err, ending);
  }
  return ending;
}

void ExportRun::send(const std::function<bool()>& stop, std::ostream& err,
                     host::BatchEnding& ending) {
  // Each file once, in the order of the jobs (a stack's at its folder's first image).
  std::vector<fs::path> files;
  std::unordered_map<std::string, std::size_t> file_of;
  for (const fs::path& path : written_) {
    if (!path.empty() && file_of.emplace(path.string(), files.size()).second) {
      files.push_back(path);
    }
  }
  const SendTarget& target = options_.send;
  const std::string peer = target.host + ":" + std::to_string(target.port);
  SendOutcome outcome = files.empty() ? SendOutcome{} : sender_(target, files, stop);
  outcome.problems.resize(files.size());
  if (!outcome.failure.empty()) {
    err << kCommand << ": cannot send to " << peer << " (" << target.called_ae
        << "): " << outcome.failure << "\n";
  }
  std::size_t not_sent = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (outcome.problems[f]) {
      ++not_sent;
      if (outcome.failure.empty()) {
        err << kCommand << ": " << files[f].string() << ": not sent: " << *outcome.problems[f]
            << "\n";
      }
    }
  }
  sent_.resize(jobs_.size());
  for (std::size_t k = 0; k < jobs_.size(); ++k) {
    const auto file = file_of.find(written_[k].string());
    const auto& problem = file == file_of.end() ? std::optional<std::string>("not written")
                                                : outcome.problems[file->second];
    sent_[k] = problem ? *problem : "yes";
  }
  ending.more += "; sent " + std::to_string(files.size() - not_sent) + " of " +
                 std::to_string(files.size()) + " to " + peer;
  if (not_sent > 0) {
    ending.more += ", " + std::to_string(not_sent) + " not, named above";
    ending.failed = true;
  }
}

bool ExportRun::finish(std::ostream& err) {
  for (const std::string& note : notes_) {
    err << note << "\n";
  }
  for (const std::string& warning : warnings_) {
    err << kCommand << ": warning: " << warning << "\n";
  }
  if (options_.summary.empty()) {
    return true;
  }
  const bool sending = options_.send.sending();
  std::string table = sending ? withSentColumn(summaryHeader(), "sent") : summaryHeader();
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    if (!rows_[k].empty()) {
      table +=
          !sending ? rows_[k] : withSentColumn(rows_[k], k < sent_.size() ? sent_[k] : "not sent");
    }
  }
  try {
    writeOutput(fs::absolute(options_.summary), table);
  } catch (const std::exception& error) {
    err << kCommand << ": " << error.what() << "\n";
    return false;
  }
  return true;
}

// The batch's run; throws HostError when --out cannot be made.
int runBatchExport(const ExportOptions& options, const EncoderSet& encoders, Sender sender,
                   std::ostream& err, bool err_is_terminal) {
  ExportRun run(options, encoders, sender);
  host::BatchRequest request;
  request.command = std::string(kCommand);
  request.done_verb = "exported";
  request.inputs = options.inputs;
  request.recursive = options.recursive;
  request.jobs = options.jobs;
  request.out_directory = options.out_directory.empty() ? fs::path(".") : options.out_directory;
  request.sync = options.sync ? host::FileSync::kFlushed : host::FileSync::kNone;
  request.outputs = [&run](const host::BatchJob& job) { return run.imageOutputs(job); };
  request.planned = [&run](const host::BatchPlan& plan) { run.plan(plan); };
  request.ending = [&run, &err](const std::function<bool()>& stop) {
    return run.ending(stop, err);
  };
  const host::BatchWorkerFactory make_worker = [&run]() -> host::BatchWorker {
    auto state = std::make_shared<WorkerState>();
    return [&run, state](const host::BatchJob& job, host::BatchOutputs& outputs) {
      return run.exportJob(job, *state, outputs);
    };
  };
  const int status = host::runBatch(request, make_worker, err, err_is_terminal);
  const bool summary_written = run.finish(err);
  return summary_written ? status : host::exit_status::kFailure;
}

}  // namespace

int runExport(const ExportOptions& options, const EncoderSet& encoders, std::ostream& err,
              bool err_is_terminal) {
  return runExport(options, encoders, nullptr, err, err_is_terminal);
}

int runExport(const ExportOptions& options, const EncoderSet& encoders, Sender sender,
              std::ostream& err, bool err_is_terminal) {
  try {
    return runBatchExport(options, encoders, sender, err, err_is_terminal);
  } catch (const std::exception& error) {
    err << kCommand << ": " << error.what() << "\n";
    return host::exit_status::kFailure;
  }
}

}  // namespace yomitas::exporting
