/*
 * Turns export options into one byte string and back, and carries that string between processes in
 * a sealed memory file. Writing runs from encodeRequest through RequestWriter into sealedFile;
 * reading runs from contentsOf through RequestReader to decodeRequest. Both directions walk the
 * same field lists, eachField and eachRowField, so overload resolution on the writer or reader
 * picks the matching encoding and the two orders cannot drift apart. Bad bytes surface as
 * RequestError, while failing to make the file is a HostError.
 */
#include "host/export/command/export_request.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/batch/batch_options.h"
#include "host/support/host_error.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTag = "yomitas export request";
// Compared for equality when read. A change to the field order or to a width needs a new number,
// or bytes of the old layout would be taken for the new one.
constexpr uint32_t kVersion = 2;
// No byte of a sealed file can change, nor its size, nor the seals themselves.
constexpr int kSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
constexpr std::string_view kArgument = "--request-fd=";

// A manifest row's fields in the order the bytes hold them.
template <typename Io, typename Row>
void eachRowField(Io& io, Row& row) {
  // Row is deduced as const when writing and as mutable when reading, which lets one list serve
  // both.
  io.field(row.folder);
  io.field(row.line);
  for (auto* text :
       {&row.record.patient_id, &row.record.patient_name, &row.record.birth_date, &row.record.sex,
        &row.record.study_date, &row.record.study_time, &row.record.study_description,
        &row.record.accession_number, &row.record.referring_physician}) {
    io.field(*text);
  }
}

class RequestWriter {
 public:
  void field(ExportFormat format) { number(formatIndex(format), 1); }
  void field(bool flag) { number(flag ? 1 : 0, 1); }
  void field(int32_t value) { number(static_cast<uint32_t>(value), 4); }
  void field(unsigned value) { number(value, 4); }
  void field(double value) { number(std::bit_cast<uint64_t>(value), 8); }
  // Takes nine bytes whether or not there is a value: an absent one is a 0 flag and then 0.0, so
  // the reader need not branch on the flag to find the next field.
  void field(const std::optional<double>& value) {
    field(value.has_value());
    field(value.value_or(0.0));
  }
  void field(const std::string& text) { counted(text); }
  void field(const fs::path& path) { counted(path.native()); }
  void field(const std::vector<fs::path>& paths) {
    number(paths.size(), 8);
    for (const fs::path& path : paths) {
      field(path);
    }
  }
  void field(const std::vector<ManifestRow>& rows) {
    number(rows.size(), 8);
    for (const ManifestRow& row : rows) {
      eachRowField(*this, row);
    }
  }

  void tag(std::string_view tag) { bytes_.append(tag); }
  // Lowest byte first, whatever the host's byte order: number(2, 4) appends 02 00 00 00. Bits
  // above width bytes are dropped silently.
  void number(uint64_t value, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
      bytes_.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    }
  }

  std::string take() { return std::move(bytes_); }

 private:
  // The length counts bytes and not characters, and no terminator follows: "abc" takes 8 + 3 = 11
  // bytes.
  void counted(std::string_view text) {
    number(text.size(), 8);
    bytes_.append(text);
  }

  std::string bytes_;
};

class RequestReader {
 public:
  explicit RequestReader(std::string_view bytes) : rest_(bytes) {}

  void field(ExportFormat& format) {
    const uint64_t value = number(1);
    // Checked before the cast, so no format outside the table leaves the reader.
    if (value >= kFormats.size()) {
      throw RequestError("the request names format " + std::to_string(value) +
                         ", which there is not");
    }
    format = static_cast<ExportFormat>(value);
  }
  void field(bool& flag) {
    const uint64_t value = number(1);
    if (value > 1) {
      throw RequestError("the request holds " + std::to_string(value) + " for a yes or no");
    }
    flag = value == 1;
  }
  // Undoes the writer's cast through uint32_t: -1 travels as FF FF FF FF, is read as 4294967295
  // and becomes -1 again.
  void field(int32_t& value) { value = static_cast<int32_t>(static_cast<uint32_t>(number(4))); }
  void field(unsigned& value) { value = static_cast<unsigned>(number(4)); }
  void field(double& value) { value = std::bit_cast<double>(number(8)); }
  void field(std::optional<double>& value) {
    bool given = false;
    double read = 0;
    field(given);
    // Read even when the flag is false, since the writer puts the eight bytes there in either
    // case.
    field(read);
    value = given ? std::optional(read) : std::nullopt;
  }
  void field(std::string& text) {
    const uint64_t length = number(8);
    // Must come before remove_prefix, whose behavior is undefined for a length beyond the view.
    need(length);
    text.assign(rest_.substr(0, length));
    rest_.remove_prefix(length);
  }
  void field(fs::path& path) {
    std::string text;
    field(text);
    path = std::move(text);
  }
  void field(std::vector<fs::path>& paths) {
    const uint64_t count = number(8);
    paths.clear();
    // The count is not used to reserve memory. Each path takes at least its eight length bytes, so
    // a count too large for the request stops at need() once the bytes run out.
    for (uint64_t k = 0; k < count; ++k) {
      field(paths.emplace_back());
    }
  }
  void field(std::vector<ManifestRow>& rows) {
    const uint64_t count = number(8);
    rows.clear();
    for (uint64_t k = 0; k < count; ++k) {
      eachRowField(*this, rows.emplace_back());
    }
  }

  uint64_t number(std::size_t width) {
    need(width);
    uint64_t value = 0;
    for (std::size_t k = 0; k < width; ++k) {
      // The unsigned char step matters: where char is signed, a byte such as FF would otherwise be
      // negative and could not stand for 255.
      value |= uint64_t{static_cast<unsigned char>(rest_[k])} << (8 * k);
    }
    rest_.remove_prefix(width);
    return value;
  }
  void tag(std::string_view expected) {
    if (!rest_.starts_with(expected)) {
      throw RequestError("not a request of yomitas export");
    }
    rest_.remove_prefix(expected.size());
  }
  void finish() const {
    if (!rest_.empty()) {
      throw RequestError("the request goes on after its end");
    }
  }

 private:
  // Compares against what is left and adds nothing to count, so even a length near the top of
  // uint64_t cannot wrap around.
  void need(uint64_t count) const {
    if (count > rest_.size()) {
      throw RequestError("the request ends early");
    }
  }

  // The bytes not yet read. They are a view, so the caller's buffer must outlive the reader; texts
  // are copied out of it.
  std::string_view rest_;
};

// The options in the order the bytes hold them, for writing (Options const) and reading alike.
template <typename Io, typename Options>
void eachField(Io& io, Options& o) {
  // This sequence is the layout itself and differs from the order of the struct's members. An
  // option left out here is lost on the way and arrives with its default.
  io.field(o.format);
  io.field(o.stack);
  io.field(o.settings.level);
  io.field(o.settings.width);
  io.field(o.settings.modality);
  io.field(o.settings.patient_name);
  io.field(o.settings.patient_id);
  io.field(o.settings.pixel_spacing_mm);
  io.field(o.study_uid);
  io.field(o.summary);
  io.field(o.recursive);
  io.field(o.sync);
  io.field(o.jobs);
  io.field(o.out_directory);
  io.field(o.inputs);
  io.field(o.dicomdir);
  io.field(o.root);
  io.field(o.patients);
  io.field(o.patient_rows);
  io.field(o.settings.source_paths);
  io.field(o.skip_existing);
  io.field(o.send.host);
  io.field(o.send.port);
  io.field(o.send.called_ae);
  io.field(o.send.calling_ae);
  io.field(o.send.timeout_seconds);
}

// Takes the error as an argument because callers close the descriptor first, and close may
// overwrite errno.
[[noreturn]] void failToMake(int error) {
  throw host::HostError(std::string("cannot make the request file for the export helper: ") +
                        std::strerror(error));
}

// A new memory file holding bytes, sealed; throws HostError when any step fails.
int sealedFile(std::string_view bytes) {
  // Not closed on exec: the helper reads it.
  const int fd = ::memfd_create("yomitas-export-request", MFD_ALLOW_SEALING);
  if (fd < 0) {
    failToMake(errno);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so the loop resumes at done.
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full device; it also ends a
      // loop that would otherwise never advance.
      const int error = count < 0 ? errno : ENOSPC;
      ::close(fd);
      failToMake(error);
    }
    done += static_cast<std::size_t>(count);
  }
  // Only after the last write, since F_SEAL_WRITE makes later ones fail.
  if (::fcntl(fd, F_ADD_SEALS, kSeals) != 0) {
    const int error = errno;
    ::close(fd);
    failToMake(error);
  }
  return fd;
}

std::string contentsOf(int descriptor) {
  const std::string name = "descriptor " + std::to_string(descriptor);
  const int seals = ::fcntl(descriptor, F_GET_SEALS);
  if (seals < 0 && errno == EBADF) {
    throw RequestError(name + " holds no request: it is not open");
  }
  // A file of any other kind has no seals (EINVAL).
  if (seals < 0 || (seals & kSeals) != kSeals) {
    throw RequestError(name + " holds no request: it is not a sealed memory file");
  }
  // The size is asked for after the seals are confirmed, so it cannot change while the bytes are
  // read.
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    throw RequestError(name + ": " + std::strerror(errno));
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pread with its own offset, because the file offset is shared with the descriptor that wrote
    // the request and was left at the end; a plain read would find nothing.
    const ssize_t count =
        ::pread(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      throw RequestError(
          name + " cannot be read: " + (count < 0 ? std::strerror(errno) : "it ends early"));
    }
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

}  // namespace

std::string encodeRequest(const ExportOptions& options) {
  RequestWriter writer;
  writer.tag(kTag);
  writer.number(kVersion, 4);
  eachField(writer, options);
  return writer.take();
}

ExportOptions decodeRequest(std::string_view bytes) {
  RequestReader reader(bytes);
  reader.tag(kTag);
  // Tested before any option is read, because the fields make sense only under the layout of this
  // version.
  if (const uint64_t version = reader.number(4); version != kVersion) {
    throw RequestError("a request of version " + std::to_string(version) + ", not " +
                       std::to_string(kVersion));
  }
  ExportOptions options;
  eachField(reader, options);
  reader.finish();
  if (options.jobs < 1 || options.jobs > host::kMostJobs) {
    throw RequestError("the request asks for " + std::to_string(options.jobs) + " jobs");
  }
  // Port and timeout are checked only when the request sends; otherwise their values pass
  // unexamined.
  if (options.send.sending() && (options.send.port < 1 || options.send.port > 65535 ||
                                 options.send.timeout_seconds < kLeastSendTimeout ||
                                 options.send.timeout_seconds > kMostSendTimeout)) {
    throw RequestError("the request sends to port " + std::to_string(options.send.port) +
                       " with a timeout of " + std::to_string(options.send.timeout_seconds) + " s");
  }
  return options;
}

// If sealedFile throws, the destructor does not run; sealedFile has by then closed any descriptor
// it opened.
RequestFile::RequestFile(const ExportOptions& options) : fd_(sealedFile(encodeRequest(options))) {}

RequestFile::~RequestFile() {
  ::close(fd_);
}

ExportOptions readRequestFile(int descriptor) {
  // Set up before reading, so the descriptor is closed on a RequestError as well as on success.
  struct Closed {
    int fd;
    ~Closed() { ::close(fd); }
  } const closed{descriptor};
  return decodeRequest(contentsOf(descriptor));
}

std::string requestArgument(int descriptor) {
  return std::string(kArgument) + std::to_string(descriptor);
}

std::optional<int> requestDescriptor(std::string_view argument) {
  if (!argument.starts_with(kArgument)) {
    return std::nullopt;
  }
  const std::string_view digits = argument.substr(kArgument.size());
  // "0" and "12" pass; "", "07", "+3" and "-1" do not. The minus sign has to be caught here, as
  // from_chars would accept it for an int.
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0') ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int descriptor = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), descriptor);
  // Digits alone can still be too large: 2147483648 does not fit a 32-bit int, so from_chars
  // reports an error and the argument counts as no descriptor.
  if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return descriptor;
}

}  // namespace yomitas::exporting
