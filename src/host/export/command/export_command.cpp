#include "host/export/command/export_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "host/batch/batch_run.h"
#include "host/batch/path_text.h"
#include "host/export/command/dos_image_reader.h"
#include "host/export/command/export_layout.h"
#include "host/export/command/export_studies.h"
#include "host/export/command/frames_read.h"
#include "host/export/formats/csv_writer.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/export_error.h"
#include "host/support/command_line_parse.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/message_text.h"
#include "host/support/pipe_signal.h"
#include "host/support/replace_file.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCommand = "yomitas export";
// The name of a file-set's directory file, at the top of --out.
constexpr std::string_view kDicomDirName = "DICOMDIR";
// --summary - writes the table to standard output.
constexpr std::string_view kStandardOutput = "-";

std::string_view asText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Whether a name is held already (by a file, or a link, which --skip-existing leaves as well).
bool present(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// What the plan says of one file before it is read: where it is, its names as text, its size
// and time. The texts are made once, here, by the one converter of the run.
struct PlannedFile {
  std::string dos_name;     // UTF-8
  std::string path_text;    // the path given, as UTF-8 text
  std::string folder_text;  // its folder's
  FileTime modified;
  uint64_t size_bytes = 0;
  std::string problem;  // why the file could not be looked at, or empty
};

// Why a stack was not written, as each of its images is reported.
std::string notWritten(const fs::path& stack, const std::string& reason) {
  return "its folder's stack " + stack.string() + " was not written: " + reason;
}

// A NIfTI or TIFF stack has a frame map beside it (frame, DOS name, source); a DICOM stack names
// its frames itself.
bool writesFrameMap(ExportFormat format) {
  return format == ExportFormat::kNifti || format == ExportFormat::kTiff;
}

fs::path frameMapOf(const fs::path& stack) {
  return stack.string() + ".frames.csv";
}

// The most frames a stack of the format holds; NIfTI and TIFF grow into their larger forms.
StackLimit stackLimit(ExportFormat format) {
  if (format == ExportFormat::kDicom) {
    return {kDicomFrameLimit, "DICOM's Pixel Data holds at most " +
                                  std::to_string(kDicomFrameLimit) + " frames of 65,536 bytes"};
  }
  return {};
}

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

  // Throws HostError when the summary would be written over an input or an output.
  void plan(const host::BatchPlan& plan, const host::InputFiles& inputs);
  host::BatchVerdict exportJob(const host::BatchJob& job, WorkerState& worker,
                               host::BatchOutputs& outputs);
  // The file an image's own output is written to (none with --stack or --format none).
  std::vector<fs::path> imageOutputs(const host::BatchJob& job) const;
  // Once every image is done: how many outputs were left as they were, and with --send every
  // output present sent, each one not stored named on err.
  host::BatchEnding ending(const std::function<bool()>& stop, std::ostream& err);
  // With --dicomdir the DICOMDIR of the files written; the notes and warnings gathered, once
  // each; then the summary. False when the DICOMDIR or the summary could not be written (said on
  // err).
  bool finish(std::ostream& err);

 private:
  std::optional<std::string> imageJob(std::size_t k, WorkerState& worker,
                                      host::BatchOutputs& outputs);
  host::BatchVerdict stackJob(std::size_t k, WorkerState& worker, host::BatchOutputs& outputs);
  // The verdicts of the group's images once each has been read (or could not be).
  host::BatchVerdict settleStack(std::size_t group, WorkerState& worker,
                                 host::BatchOutputs& outputs);
  // Writes the stack (and its frame map), its frames read again as they are written; the reason
  // it could not be written, or nothing.
  std::optional<std::string> writeStack(const ExportGroup& stack, WorkerState& worker,
                                        host::BatchOutputs& outputs);
  std::string frameMap(const ExportGroup& stack) const;
  // Reads the image into samples: the source, or the reason it could not be read.
  std::optional<SourceImage> readSource(std::size_t k, viewer::CountImage& samples,
                                        WorkerState& worker, std::string& reason);
  void warn(const Warnings& warnings);
  void addRow(std::size_t k, const SourceImage& image, const std::string& output,
              std::size_t frame = 0);
  void addRow(std::size_t k, std::string_view counts, const std::string& output, std::size_t frame);
  std::string summaryFileId(std::size_t k, const std::string& output) const;
  fs::path outputOf(const fs::path& stem) const;
  // Where job k's image, or with --stack its folder's stack, is written.
  fs::path outputPath(std::size_t k) const;
  // A stack's file: named after its folder, or by its file ID in a file-set.
  fs::path stackPath(const ExportGroup& stack) const;
  void planFileSet();
  void checkSummary(const host::InputFiles& inputs) const;
  bool writeFileSet(std::ostream& err);
  // With --skip-existing, whether path is there already: then it is left and counted.
  bool keep(const fs::path& path);
  void send(const std::function<bool()>& stop, std::ostream& err, host::BatchEnding& ending);

  const ExportOptions& options_;
  const EncoderSet& encoders_;
  Encoder encode_ = nullptr;  // none with --format none
  StackEncoder encode_stack_ = nullptr;
  Sender sender_ = nullptr;  // none in an executable that does not send
  std::span<const host::BatchJob> jobs_;
  std::unordered_map<const host::BatchJob*, std::size_t> index_;
  ExportLayout layout_;
  std::vector<PlannedFile> files_;
  std::vector<DicomPlace> places_;  // per layout group, DICOM only
  std::vector<std::string> notes_;
  // --stack: each job's frame while its stack waits to be written, without its samples (which
  // are read again as the stack is written), with a check of them and the summary's counts; or
  // why it could not be read; and per group how many of its jobs are still to come.
  std::vector<std::optional<SourceImage>> sources_;
  std::vector<FrameCheck> checks_;
  std::vector<std::string> counts_;
  std::vector<std::string> unread_;
  std::vector<std::atomic<std::size_t>> remaining_;
  std::vector<std::string> rows_;  // per job, the summary's row; empty when it was not read
  // --dicomdir: per job, its file's ID in the file-set (with --stack its stack's).
  std::vector<std::string> file_ids_;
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
      encode_stack_(encoders.stackEncoderOf(options.format)),
      sender_(sender) {
  if (encode_ == nullptr && writesFiles(options.format)) {
    throw ExportError(std::string(formatRow(options.format).name) +
                      " files are not written by this executable");
  }
  if (options.dicomdir && encoders.fileSetEncoder() == nullptr) {
    throw ExportError("DICOM file-sets are not written by this executable");
  }
  if (sender_ == nullptr && options.send.sending()) {
    throw ExportError("files are not sent by this executable");
  }
}

void ExportRun::plan(const host::BatchPlan& plan, const host::InputFiles& inputs) {
  jobs_ = plan.jobs;
  const fs::path dicomdir = options_.out_directory / kDicomDirName;
  std::optional<struct stat> dicomdir_file;
  if (struct stat info{}; options_.dicomdir && ::stat(dicomdir.c_str(), &info) == 0) {
    dicomdir_file = info;
  }
  layout_ = layoutExport(jobs_);
  host::ShiftJisConverter converter;
  files_.resize(jobs_.size());
  rows_.resize(jobs_.size());
  written_.resize(jobs_.size());
  for (std::size_t k = 0; k < jobs_.size(); ++k) {
    const host::BatchJob& job = jobs_[k];
    index_.emplace(&job, k);
    PlannedFile& file = files_[k];
    file.dos_name = host::dosNameText(job.dos_name, converter);
    file.path_text = host::hostPathText(job.source.native(), converter);
    file.folder_text = host::hostPathText(job.drive.native(), converter);
    struct stat info {};
    if (::stat(job.source.c_str(), &info) != 0) {
      file.problem = std::string("cannot be read: ") + std::strerror(errno);
      continue;
    }
    file.modified = {info.st_mtim.tv_sec, static_cast<int32_t>(info.st_mtim.tv_nsec)};
    file.size_bytes = static_cast<uint64_t>(info.st_size);
    if (dicomdir_file && dicomdir_file->st_dev == info.st_dev &&
        dicomdir_file->st_ino == info.st_ino) {
      throw host::HostError(dicomdir.string() + ", the file-set's directory, is one of the images");
    }
  }
  const DicomNamer& namer = encoders_.dicomNamer();
  if (options_.format == ExportFormat::kDicom && namer.identify != nullptr) {
    std::vector<std::optional<FileTime>> modified(jobs_.size());
    for (std::size_t k = 0; k < jobs_.size(); ++k) {
      if (files_[k].problem.empty()) {
        modified[k] = files_[k].modified;
      }
    }
    places_ = placeGroups(options_, jobs_, layout_, modified, namer);
  }
  planFileSet();
  if (options_.stack) {
    layoutStacks(layout_, plan.problems, stackLimit(options_.format));
    sources_.resize(jobs_.size());
    checks_.resize(jobs_.size());
    counts_.resize(jobs_.size());
    unread_.resize(jobs_.size());
    remaining_ = std::vector<std::atomic<std::size_t>>(layout_.groups.size());
    for (std::size_t g = 0; g < layout_.groups.size(); ++g) {
      remaining_[g].store(layout_.groups[g].jobs.size());
    }
  }
  checkSummary(inputs);
}

// The summary is one more output: never over a file the run reads (an image, or one set aside)
// nor over a file it writes, each by the name the summary is written to (a link to a regular file
// followed).
void ExportRun::checkSummary(const host::InputFiles& inputs) const {
  if (options_.summary.empty() || options_.summary == kStandardOutput) {
    return;
  }
  const fs::path target = host::outputFileTarget(fs::absolute(options_.summary));
  const std::string refused = "--summary " + options_.summary.string() + " would be written over ";
  if (const auto input = inputs.writtenOver(target)) {
    throw host::HostError(refused + "the input " + input->string() + ": refused");
  }
  const std::string entry = inputs.folders().entry(target).native();
  const auto clash = [&](const fs::path& output) {
    if (inputs.folders().entry(output).native() == entry) {
      throw host::HostError(refused + "the output " + output.string() + ": refused");
    }
  };
  if (options_.dicomdir) {
    clash(options_.out_directory / kDicomDirName);
  }
  if (encode_ == nullptr) {
    return;
  }
  for (std::size_t k = 0; k < jobs_.size(); ++k) {
    clash(outputPath(k));
  }
  if (options_.stack && writesFrameMap(options_.format)) {
    for (const ExportGroup& group : layout_.groups) {
      clash(frameMapOf(stackPath(group)));
    }
  }
}

// Numbers each file of the file-set: its folder's series, its instance in the series.
void ExportRun::planFileSet() {
  if (!options_.dicomdir) {
    return;
  }
  file_ids_.resize(jobs_.size());
  for (std::size_t k = 0; k < jobs_.size(); ++k) {
    const auto id =
        fileSetId(layout_.group_of[k] + 1, options_.stack ? 1 : layout_.instance_number[k]);
    if (!id) {
      throw host::HostError(
          "--dicomdir: a file-set's IDs number at most 9999999 folders, and as many images in "
          "each");
    }
    file_ids_[k] = *id;
  }
}

fs::path ExportRun::outputOf(const fs::path& stem) const {
  // Joined as text: the output folder is not taken apart into its parts again for each image.
  return host::joinedPath(options_.out_directory.native(),
                          stem.native() + std::string(formatRow(options_.format).extension));
}

fs::path ExportRun::outputPath(std::size_t k) const {
  if (options_.dicomdir) {
    return options_.out_directory / file_ids_[k];  // a file ID has no extension
  }
  return outputOf(options_.stack ? layout_.groups[layout_.group_of[k]].stack_stem
                                 : jobs_[k].output_stem);
}

fs::path ExportRun::stackPath(const ExportGroup& stack) const {
  return options_.dicomdir ? outputPath(stack.jobs.front()) : outputOf(stack.stack_stem);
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
  return SourceImage{samples,       job.source.string(), file.dos_name,  job.drive.string(),
                     file.modified, file.size_bytes,     file.path_text, file.folder_text};
}

// The summary gives the ID as the DICOMDIR holds it, its components between backslashes.
std::string ExportRun::summaryFileId(std::size_t k, const std::string& output) const {
  std::string file_id;
  if (options_.dicomdir && !output.empty()) {
    file_id = file_ids_[k];
    std::replace(file_id.begin(), file_id.end(), '/', '\\');
  }
  return file_id;
}

void ExportRun::addRow(std::size_t k, const SourceImage& image, const std::string& output,
                       std::size_t frame) {
  if (!options_.summary.empty()) {
    // The summary is UTF-8: the output's path as text, as the source's is.
    host::ShiftJisConverter converter;
    rows_[k] =
        summaryRow(image, host::hostPathText(output, converter), summaryFileId(k, output), frame);
  }
}

void ExportRun::addRow(std::size_t k, std::string_view counts, const std::string& output,
                       std::size_t frame) {
  if (!options_.summary.empty()) {
    host::ShiftJisConverter converter;
    rows_[k] =
        summaryRow(counts, host::hostPathText(output, converter), summaryFileId(k, output), frame);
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
  // A file-set's IDs are numbered once the plan is whole; its files are checked as they are
  // written.
  if (options_.stack || options_.dicomdir || encode_ == nullptr) {
    return {};
  }
  return {outputOf(job.output_stem)};
}

host::BatchVerdict ExportRun::exportJob(const host::BatchJob& job, WorkerState& worker,
                                        host::BatchOutputs& outputs) {
  const std::size_t k = index_.at(&job);
  if (options_.stack) {
    return stackJob(k, worker, outputs);
  }
  return imageJob(k, worker, outputs);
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
  ExportOutput output{std::span(&*source, 1), false, source->folder, {}};
  if (!places_.empty()) {
    output.place = places_[layout_.group_of[k]];
    output.place.instance_number = layout_.instance_number[k];
  }
  const fs::path path = outputPath(k);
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

host::BatchVerdict ExportRun::stackJob(std::size_t k, WorkerState& worker,
                                       host::BatchOutputs& outputs) {
  const std::size_t group = layout_.group_of[k];
  const ExportGroup& stack = layout_.groups[group];
  // The stacks of a file-set are named by their numbers, so their names never clash.
  if (stack.refused && !(options_.dicomdir && stack.name_clash)) {
    return host::BatchVerdict(notWritten(stackPath(stack), *stack.refused));
  }
  try {
    sources_[k] = readSource(k, worker.image, worker, unread_[k]);
    if (sources_[k]) {
      checks_[k] = frameCheck(sources_[k]->samples);
      if (!options_.summary.empty()) {
        counts_[k] = summaryCounts(*sources_[k]);
      }
      sources_[k]->samples = noSamples();
    }
  } catch (const std::exception& error) {
    sources_[k].reset();
    unread_[k] = error.what();
  }
  // The frames read by the other workers are seen by the one that counts the last down.
  if (remaining_[group].fetch_sub(1, std::memory_order_acq_rel) != 1) {
    return host::BatchVerdict::later();
  }
  host::BatchVerdict verdict = settleStack(group, worker, outputs);
  verdict.waits = true;  // the job in hand is among those settled
  return verdict;
}

host::BatchVerdict ExportRun::settleStack(std::size_t group, WorkerState& worker,
                                          host::BatchOutputs& outputs) {
  const ExportGroup& stack = layout_.groups[group];
  const fs::path path = stackPath(stack);
  std::optional<std::string> problem;
  const auto unread = std::find_if(stack.jobs.begin(), stack.jobs.end(),
                                   [this](std::size_t k) { return !sources_[k]; });
  if (unread != stack.jobs.end()) {
    problem = notWritten(path, "its image " + jobs_[*unread].source.string() + " cannot be read");
  } else {
    problem = writeStack(stack, worker, outputs);
  }
  host::BatchVerdict verdict;
  for (const std::size_t k : stack.jobs) {
    if (sources_[k]) {
      addRow(k, counts_[k], problem ? "" : path.string(),
             problem ? 0 : static_cast<std::size_t>(layout_.instance_number[k]));
      if (!problem) {
        written_[k] = path;
      }
      verdict.settled.emplace_back(&jobs_[k], problem);
    } else {
      verdict.settled.emplace_back(&jobs_[k], unread_[k] + "; " + *problem);
    }
    counts_[k] = std::string();
  }
  return verdict;
}

std::optional<std::string> ExportRun::writeStack(const ExportGroup& stack, WorkerState& worker,
                                                 host::BatchOutputs& outputs) {
  std::vector<SourceImage> frames;
  frames.reserve(stack.jobs.size());
  for (const std::size_t k : stack.jobs) {
    frames.push_back(*sources_[k]);
  }
  const fs::path path = stackPath(stack);
  const fs::path map = frameMapOf(path);
  try {
    // An output already there, and with it its frame map, is left as it is (--skip-existing).
    if (!keep(path)) {
      if (writesFrameMap(options_.format)) {
        outputs.write(map, frameMap(stack));
      }
      const ExportOutput output{
          frames, true, stack.folder,
          places_.empty() ? DicomPlace{} : places_[layout_.group_of[stack.jobs.front()]]};
      outputs.writeThrough(path, [&](int fd) {
        Warnings warnings;
        FramesRead samples(stack.jobs, jobs_, checks_, worker.reader, worker.image);
        encode_stack_(output, samples, options_.settings, warnings, fd);
        warn(warnings);
      });
    }
  } catch (const std::exception& error) {
    if (writesFrameMap(options_.format)) {
      std::error_code ignored;
      fs::remove(map, ignored);  // a map of no stack
    }
    return notWritten(path, error.what());
  }
  return std::nullopt;
}

std::string ExportRun::frameMap(const ExportGroup& stack) const {
  const bool sources = options_.settings.source_paths;
  std::string map = frameMapHeader(sources);
  host::ShiftJisConverter converter;
  for (const std::size_t k : stack.jobs) {
    std::optional<std::string> source;
    if (sources) {
      source = host::hostPathText(pathBelowNamed(jobs_[k]).native(), converter);
    }
    map += frameMapRow(static_cast<std::size_t>(layout_.instance_number[k]), files_[k].dos_name,
                       source);
  }
  return map;
}

// The DICOMDIR of the files written, in the order of their series and instances; none when no
// file was written (each image was reported).
bool ExportRun::writeFileSet(std::ostream& err) {
  std::vector<std::string> listed;
  for (const ExportGroup& group : layout_.groups) {
    for (const std::size_t k : group.jobs) {
      // A stack's file is listed once, at its first image.
      if (!written_[k].empty() && (listed.empty() || listed.back() != file_ids_[k])) {
        listed.push_back(file_ids_[k]);
      }
    }
  }
  if (listed.empty()) {
    return true;
  }
  const fs::path path = options_.out_directory / kDicomDirName;
  try {
    Warnings warnings;
    const std::vector<uint8_t> bytes =
        encoders_.fileSetEncoder()(options_.out_directory, listed, warnings);
    warn(warnings);
    const bool sync = options_.sync;
    host::replaceFile(path, asText(bytes), sync ? host::FileSync::kFlushed : host::FileSync::kNone);
    if (sync) {
      host::flushDirectory(options_.out_directory);
    }
  } catch (const std::exception& error) {
    err << kCommand << ": " << host::messageText(path.string())
        << " was not written: " << host::messageText(error.what()) << "\n";
    return false;
  }
  return true;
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
        << "): " << host::messageText(outcome.failure) << "\n";
  }
  std::size_t not_sent = 0;
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (outcome.problems[f]) {
      ++not_sent;
      if (outcome.failure.empty()) {
        err << kCommand << ": " << host::messageText(files[f].string())
            << ": not sent: " << host::messageText(*outcome.problems[f]) << "\n";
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
  const bool file_set_written = !options_.dicomdir || writeFileSet(err);
  for (const std::string& note : notes_) {
    err << host::messageText(note) << "\n";
  }
  for (const std::string& warning : warnings_) {
    err << kCommand << ": warning: " << host::messageText(warning) << "\n";
  }
  if (options_.summary.empty()) {
    return file_set_written;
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
    if (options_.summary == kStandardOutput) {
      std::cout << table << std::flush;
    } else {
      const fs::path summary = fs::absolute(options_.summary);
      fs::create_directories(summary.parent_path());
      host::writeOutputFile(summary, table,
                            options_.sync ? host::FileSync::kFlushed : host::FileSync::kNone);
    }
  } catch (const std::exception& error) {
    err << kCommand << ": " << host::messageText(error.what()) << "\n";
    return false;
  }
  return file_set_written;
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
  request.planned = [&run](const host::BatchPlan& plan, const host::InputFiles& inputs) {
    run.plan(plan, inputs);
  };
  request.naming = options.stack ? host::OutputNaming::kPerFolder : host::OutputNaming::kPerImage;
  request.ending = [&run, &err](const std::function<bool()>& stop) {
    return run.ending(stop, err);
  };
  const host::BatchWorkerFactory make_worker = [&run]() -> host::BatchWorker {
    auto state = std::make_shared<WorkerState>();
    return [&run, state](const host::BatchJob& job,
                         host::BatchOutputs& outputs) -> host::BatchVerdict {
      return run.exportJob(job, *state, outputs);
    };
  };
  const int status = host::runBatch(request, make_worker, err, err_is_terminal);
  const host::IgnoredPipeSignal pipe_signal;  // for the notes after the batch's, as for its own
  const bool summary_written = run.finish(err);
  if (!summary_written) {
    return host::exit_status::kFailure;
  }
  // The messages after the batch's lost as its own would be (standard error's reader gone).
  return status == host::exit_status::kOk && !err.good() ? host::exit_status::kFailure : status;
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
  } catch (const host::UsageError& error) {
    // What the command line could not know before the folders were walked (a folder the
    // manifest has no row for); found before any image is written.
    err << kCommand << ": " << host::messageText(error.message) << "\n";
    return host::exit_status::kUsage;
  } catch (const std::bad_alloc&) {
    err << kCommand << ": out of memory\n";
    return host::exit_status::kFailure;
  } catch (const std::exception& error) {
    err << kCommand << ": " << host::messageText(error.what()) << "\n";
    return host::exit_status::kFailure;
  }
}

}  // namespace yomitas::exporting
