#include "host/export/command/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "host/batch/batch_options.h"
#include "host/export/formats/dicom_text.h"
#include "host/support/command_line_parse.h"
#include "host/support/exit_status.h"
#include "host/support/shift_jis.h"

namespace yomitas::exporting {
namespace {

using host::UsageError;

// The window dialog's four-character fields hold -999 to 9999, so the program's window lies there.
constexpr int kLowestWindowValue = -999;
constexpr int kHighestWindowValue = 9999;
// DICOM's limits: a long string or person name component group of 64 characters, a UID of 64
// bytes.
constexpr std::size_t kLongStringCharacters = 64;
constexpr std::size_t kUidBytes = 64;

// The formats' names, of those rows that keep, joined: "a, b or c", or "a|b|c".
template <typename Keep>
std::string formatNames(Keep keep, std::string_view between, std::string_view before_last) {
  std::vector<std::string_view> names;
  for (const FormatRow& row : kFormats) {
    if (keep(row)) {
      names.push_back(row.name);
    }
  }
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) {
      text += k + 1 == names.size() ? before_last : between;
    }
    text += names[k];
  }
  return text;
}

constexpr auto kEveryFormat = [](const FormatRow& /*row*/) { return true; };

constexpr const char* kFooter = R"(
Each image is read as the viewer reads it: through the program's own image file
code, on a stand-in machine whose drive A: is the image's folder; a file shorter
than 65,536 bytes is refused with its reason, a longer one gives its first
65,536 bytes. The samples are written unchanged, 256 x 256, 8 bits, row 0 at the
top, to OUT/NAME.dcm, .nii.gz, .tif, .png or .csv (a folder's subfolders kept
under OUT with --recursive); with --stack each folder becomes one file,
OUT/FOLDER.dcm, .nii.gz or .tif, its images in the file chooser's order. DICOM
files of one folder form one series, numbered in the chooser's order; their UIDs
are made from the files' names and bytes, so the same files give the same files
again. Existing outputs are replaced, never written through a link (left as
they are with --skip-existing). With --send every DICOM file of the run, written
now or already there, is stored on the archive; one it did not store counts as
an image not exported.

Exit status: 0 every image was exported; 2 a usage error; 4 some input could not
  be exported (each is reported on standard error with its reason, the others
  are still exported), or none was found; 1 any other failure (OUT or the
  summary cannot be written).
)";

void checkModality(const std::string& code) {
  if (!isCodeString(code)) {
    throw UsageError{"--modality " + code +
                     ": expected 1 to 16 capital letters, digits, blanks or '_' (OT, NM, CT...)"};
  }
}

// A patient's name or ID: UTF-8 text of at most 64 characters without DICOM's separator '\' or
// control characters.
void checkPatientText(const std::string& option, const std::string& text) {
  std::size_t bad_at = 0;
  const auto characters = host::decodeUtf8(text, bad_at);
  if (!characters) {
    throw UsageError{option + ": not UTF-8 text (at byte " + std::to_string(bad_at) + ")"};
  }
  const bool plain = std::none_of(characters->begin(), characters->end(),
                                  [](char32_t c) { return c < 0x20 || c == 0x7F || c == '\\'; });
  if (characters->size() > kLongStringCharacters || !plain) {
    throw UsageError{option + " " + text +
                     ": expected at most 64 characters, without '\\' or control characters"};
  }
}

// A UID: numbers without leading zeros, joined by dots, at most 64 bytes.
void checkUid(const std::string& uid) {
  bool valid = !uid.empty() && uid.size() <= kUidBytes;
  std::size_t start = 0;
  while (valid && start <= uid.size()) {
    const std::size_t dot = std::min(uid.find('.', start), uid.size());
    const std::string_view part = std::string_view(uid).substr(start, dot - start);
    valid = !part.empty() &&
            std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            (part.size() == 1 || part.front() != '0');
    start = dot + 1;
  }
  if (!valid) {
    throw UsageError{"--study-uid " + uid +
                     ": expected a UID, numbers joined by dots (no leading zeros), at most 64 "
                     "characters"};
  }
}

ExportFormat formatNamed(const std::string& name) {
  const auto row = std::find_if(kFormats.begin(), kFormats.end(),
                                [&name](const FormatRow& r) { return r.name == name; });
  if (row == kFormats.end()) {
    throw UsageError{"--format " + name + ": expected " + formatNames(kEveryFormat, ", ", " or ")};
  }
  return row->format;
}

// A positive, finite decimal number, the whole text of it.
double millimetres(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value) || !(value > 0)) {
    throw UsageError{"--pixel-spacing " + text + ": expected a positive number of millimetres"};
  }
  return value;
}

// --send HOST:PORT, the host a name or an address ([ADDRESS] for IPv6), the port 1 to 65535.
void parseSendTarget(const std::string& text, SendTarget& target) {
  constexpr unsigned kMostPort = 65535;
  std::string host;
  std::string digits;
  if (text.starts_with('[')) {
    if (const std::size_t close = text.find("]:"); close != std::string::npos) {
      host = text.substr(1, close - 1);
      digits = text.substr(close + 2);
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    host = text.substr(0, colon);
    digits = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      host.clear();  // an IPv6 address goes in brackets
    }
  }
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (host.empty() || digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
      error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
      port > kMostPort) {
    throw UsageError{"--send " + text +
                     ": expected HOST:PORT, a host name or address and a port from 1 to 65535"};
  }
  target.host = host;
  target.port = port;
}

// An AE title: 1 to 16 characters of printable ASCII, not all blanks, without '\'.
void checkAeTitle(const std::string& option, const std::string& title) {
  constexpr std::size_t kAeTitleCharacters = 16;
  const bool plain = std::all_of(title.begin(), title.end(),
                                 [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
  if (title.empty() || title.size() > kAeTitleCharacters || !plain ||
      title.find_first_not_of(' ') == std::string::npos) {
    throw UsageError{option + " " + title +
                     ": expected an AE title, 1 to 16 printable ASCII characters without '\\'"};
  }
}

// --send-timeout SECONDS: digits only, in its range.
unsigned sendTimeout(const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
      error != std::errc() || end != text.data() + text.size() || value < kLeastSendTimeout ||
      value > kMostSendTimeout) {
    throw UsageError{"--send-timeout " + text + ": expected a decimal whole number from " +
                     std::to_string(kLeastSendTimeout) + " to " + std::to_string(kMostSendTimeout)};
  }
  return value;
}

// The checks that concern more than one option.
void checkTogether(const ExportOptions& o, bool out_given) {
  const FormatRow& format = formatRow(o.format);
  if (o.stack && !format.stacks) {
    const auto stacks = [](const FormatRow& row) { return row.stacks; };
    throw UsageError{"--stack: only " + formatNames(stacks, ", ", " and ") +
                     " files hold a stack, not " + std::string(format.name)};
  }
  if (o.format == ExportFormat::kNone && o.summary.empty()) {
    throw UsageError{"--format none writes nothing but the summary: give --summary FILE.csv"};
  }
  if (o.format != ExportFormat::kNone && !out_given) {
    throw UsageError{"--out is required"};
  }
  if (o.send.sending() && o.format != ExportFormat::kDicom) {
    throw UsageError{"--send: only DICOM files can be sent to an archive, not " +
                     std::string(format.name)};
  }
}

}  // namespace

ExportCommandLine parseExportCommandLine(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err) {
  ExportCommandLine line;
  ExportOptions& o = line.options;
  ExportSettings& s = o.settings;
  o.jobs = host::defaultJobs();
  CLI::App app{
      "yomitas export: the counts of every image, unchanged, in DICOM, NIfTI, TIFF,\n"
      "PNG or CSV",
      "yomitas export"};
  host::useOurHelp(app);
  std::string format;
  app.add_option("--format", format, "what each image (or folder, with --stack) becomes")
      ->type_name(formatNames(kEveryFormat, "|", "|"))
      ->required();
  app.add_flag("--stack", o.stack,
               "each folder as one file of all its images (dicom, nifti and tiff only)");
  app.add_option("--level", s.level, "the display window's level (DICOM, NIfTI)")
      ->type_name("L")
      ->check(CLI::Range(kLowestWindowValue, kHighestWindowValue).description(""))
      ->capture_default_str();
  app.add_option("--width", s.width, "the display window's width (DICOM, NIfTI)")
      ->type_name("W")
      ->check(CLI::Range(kLowestWindowValue, kHighestWindowValue).description(""))
      ->capture_default_str();
  app.add_option("--modality", s.modality, "DICOM's Modality")
      ->type_name("CODE")
      ->capture_default_str();
  app.add_option("--patient-name", s.patient_name, "DICOM's Patient's Name (default empty)")
      ->type_name("TEXT");
  app.add_option("--patient-id", s.patient_id, "DICOM's Patient ID (default empty)")
      ->type_name("TEXT");
  std::string spacing = "1";
  app.add_option("--pixel-spacing", spacing, "the side of a pixel in mm (DICOM, NIfTI, TIFF)")
      ->type_name("MM")
      ->capture_default_str();
  app.add_option("--study-uid", o.study_uid,
                 "DICOM's Study Instance UID (default: made from the folders exported)")
      ->type_name("UID");
  std::string summary;
  app.add_option("--summary", summary, "also a table of every image's counts, one row each")
      ->type_name("FILE.csv");
  app.add_flag("--recursive", o.recursive, "folders: every .IMG in their subfolders too");
  app.add_flag("--sync", o.sync,
               "flush each output and then its folder to the disk before the end, so that a "
               "finished run survives a power loss");
  std::string jobs = std::to_string(o.jobs);
  app.add_option("--jobs", jobs, "images exported at once (1 to 256)")
      ->type_name("N")
      ->capture_default_str();
  app.add_flag("--skip-existing", o.skip_existing,
               "leave an output that is already there as it is (an interrupted export goes on "
               "where it stopped)");
  std::string send;
  CLI::Option* send_option =
      app.add_option("--send", send, "also store the DICOM files on this archive (a C-STORE SCP)")
          ->type_name("HOST:PORT");
  std::string send_timeout = std::to_string(o.send.timeout_seconds);
  const std::vector<CLI::Option*> sending_options = {
      app.add_option("--called-ae", o.send.called_ae, "the archive's AE title")
          ->type_name("AE")
          ->capture_default_str(),
      app.add_option("--calling-ae", o.send.calling_ae, "our AE title, as the archive knows us")
          ->type_name("AE")
          ->capture_default_str(),
      app.add_option("--send-timeout", send_timeout,
                     "how long a silent archive is waited for, in seconds (" +
                         std::to_string(kLeastSendTimeout) + " to " +
                         std::to_string(kMostSendTimeout) + ")")
          ->type_name("SECONDS")
          ->capture_default_str()};
  std::string out_directory;
  CLI::Option* out_option =
      app.add_option("--out", out_directory, "where the files go (created when missing)")
          ->type_name("DIR");
  std::vector<std::string> inputs;
  app.add_option("inputs", inputs, "image files and folders of them")
      ->type_name("FILE.IMG|DIR")
      ->required();
  app.footer(kFooter);

  const auto status = host::parseBatchCommand(app, "yomitas export", out, err, [&] {
    app.parse(argc, argv);
    o.format = formatNamed(format);
    o.jobs = host::jobsValue(jobs);
    s.pixel_spacing_mm = millimetres(spacing);
    checkModality(s.modality);
    checkPatientText("--patient-name", s.patient_name);
    checkPatientText("--patient-id", s.patient_id);
    if (!o.study_uid.empty()) {
      checkUid(o.study_uid);
    }
    for (const CLI::Option* option : sending_options) {
      if (option->count() > 0 && send_option->count() == 0) {
        throw UsageError{option->get_name() + " goes with --send HOST:PORT"};
      }
    }
    if (send_option->count() > 0) {
      parseSendTarget(send, o.send);
      checkAeTitle("--called-ae", o.send.called_ae);
      checkAeTitle("--calling-ae", o.send.calling_ae);
      o.send.timeout_seconds = sendTimeout(send_timeout);
    }
    o.summary = summary;
    checkTogether(o, out_option->count() > 0);
  });
  if (status) {
    line.run = false;
    line.exit_status = *status;
    return line;
  }
  o.out_directory = out_directory;
  o.inputs.assign(inputs.begin(), inputs.end());
  return line;
}

}  // namespace yomitas::exporting
