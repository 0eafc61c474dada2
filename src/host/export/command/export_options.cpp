/*
 * Turns the command line of the export into checked options, or into an exit status when it is not
 * to be run. CLI11 fills the options or local strings; numbers, the format and the archive's
 * address arrive as text, so that the functions here convert them and word the refusals. Each
 * refusal is a UsageError thrown inside the callback given to parseBatchCommand. Single values are
 * checked first, then the combinations, and the patients' table is read last.
 */
#include "host/export/command/export_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "host/batch/batch_options.h"
#include "host/export/formats/dicom_text.h"
#include "host/support/command_line_parse.h"
#include "host/support/number_rule.h"
#include "host/support/shift_jis.h"

namespace yomitas::exporting {
namespace {

using host::UsageError;

// How long --send-timeout may wait, in seconds.
constexpr host::IntegerRange kSendTimeouts{static_cast<int>(kLeastSendTimeout),
                                           static_cast<int>(kMostSendTimeout)};

// DICOM's limits: a long string or person name of 64 bytes (the standard counts characters; the
// files' checkers count bytes, and so do we), a UID of 64 bytes.
constexpr std::size_t kLongStringBytes = 64;
constexpr std::size_t kUidBytes = 64;
// What a pixel's side may be, in millimetres: the sizes a file holds as a finite, non-zero
// number in every format, and wide of any camera's.
constexpr host::RealRange kPixelSpacings{0.001, 1000};
// --pixel-spacing's default: no spacing is known, and no file claims one.
constexpr std::string_view kNoSpacing = "none";

// The formats' names, of those rows that keep, joined: "a, b or c", or "a|b|c".
template <typename Keep>
std::string formatNames(Keep keep, std::string_view between, std::string_view before_last) {
  std::vector<std::string_view> names;
  for (const FormatRow& row : kFormats) {
    if (keep(row)) {
      names.push_back(row.name);
    }
  }
  // The separator is chosen by the name that follows it: with ", " and " or ", three names give
  // "a, b or c" and two give "a or b". One name gets no separator, and no match gives an empty
  // text.
  std::string text;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) {
      text += k + 1 == names.size() ? before_last : between;
    }
    text += names[k];
  }
  return text;
}

// Keeps the whole table, so a row added to kFormats appears in the help and in the refusal of an
// unknown format without a change here.
constexpr auto kEveryFormat = [](const FormatRow& /*row*/) { return true; };

// The shared text on exit statuses is appended to this in the help, so the blank line at its end
// keeps the two apart.
constexpr const char* kFooter = R"(
Each image is read as the viewer reads it: through the program's own image file
code, on a stand-in machine whose drive A: is the image's folder; a file shorter
than 65,536 bytes is refused with its reason, a longer one gives its first
65,536 bytes. The samples are written unchanged, 256 x 256, 8 bits, row 0 at the
top, to OUT/NAME.dcm, .nii.gz, .tif, .png or .csv (a folder's subfolders kept
under OUT with --recursive); with --stack each folder becomes one file,
OUT/FOLDER.dcm, .nii.gz or .tif, its images in the file chooser's order. DICOM
files of one folder form one series, numbered in the chooser's order; a study is
a folder named (or a row of --patients); their UIDs are made from what the files
say, names taken below the root, so the same files give the same files again,
wherever the tree lies. Existing outputs are replaced, never written through a
link (left as they are with --skip-existing). With --send every DICOM file of
the run, written now or already there, is stored on the archive; one it did not
store counts as an image not exported.

With --dicomdir the DICOM files form a file-set (General Purpose profile,
STD-GEN-CD/DVD-RAM): OUT/DICOMDIR lists them under file IDs made of numbers
alone, never of host names, OUT/S0001/I0001 for the first folder's first image
(or its stack); the summary's file_id column gives each. The DICOMDIR files the
study under its patient's ID, so --patient-id (or --patients) must be given.

)";

// Runs whether or not --modality was given, so the default has to pass as well.
void checkModality(const std::string& code) {
  if (!isCodeString(code)) {
    throw UsageError{"--modality " + code +
                     ": expected 1 to 16 capital letters, digits, blanks or '_' (OT, NM, CT...)"};
  }
}

// A patient's name or ID: UTF-8 text of at most 64 bytes without DICOM's separator '\' or
// control characters.
void checkPatientText(const std::string& option, const std::string& text) {
  std::size_t bad_at = 0;
  // Decoded because the test for control characters works on characters, while the limit below
  // counts bytes: 22 characters of three bytes each make 66 bytes and are refused. Empty text
  // passes, which is the default of both options.
  const auto characters = host::decodeUtf8(text, bad_at);
  if (!characters) {
    throw UsageError{option + ": not UTF-8 text (at byte " + std::to_string(bad_at) + ")"};
  }
  const bool plain = std::none_of(characters->begin(), characters->end(),
                                  [](char32_t c) { return c < 0x20 || c == 0x7F || c == '\\'; });
  if (text.size() > kLongStringBytes) {
    throw UsageError{option + " " + text + ": expected at most 64 bytes of UTF-8, not " +
                     std::to_string(text.size())};
  }
  if (!plain) {
    throw UsageError{option + " " + text + ": expected no '\\' or control characters"};
  }
}

// A UID: numbers without leading zeros, joined by dots, at most 64 bytes.
void checkUid(const std::string& uid) {
  bool valid = !uid.empty() && uid.size() <= kUidBytes;
  std::size_t start = 0;
  // The bound is <= so that a dot at the end is caught. "1.2" has size 3: its parts start at 0 and
  // 2, then start becomes 4 and the loop ends. "1.2." has size 4: start 4 is still inside the
  // bound, gives an empty part and makes the UID invalid.
  while (valid && start <= uid.size()) {
    // find gives npos for the last part, which min turns into the end of the text.
    const std::size_t dot = std::min(uid.find('.', start), uid.size());
    const std::string_view part = std::string_view(uid).substr(start, dot - start);
    // An empty part, from a leading or doubled dot, fails before front() is read. The part "0"
    // passes, "01" does not.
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

// The formats' other names, as their files' extensions spell them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kFormatAliases = {{
    {"dcm", "dicom"},
    {"nii", "nifti"},
    {"tif", "tiff"},
}};

// A format by its name or alias, in any case.
ExportFormat formatNamed(const std::string& name) {
  std::string lower(name);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for bytes outside ASCII.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Aliases become table names before the lookup, so "DCM" turns into "dcm", then "dicom". No
  // table name on the right is itself an alias, so the order of the pairs does not matter.
  for (const auto& [alias, named] : kFormatAliases) {
    if (lower == alias) {
      lower = named;
    }
  }
  const auto row = std::find_if(kFormats.begin(), kFormats.end(),
                                [&lower](const FormatRow& r) { return r.name == lower; });
  if (row == kFormats.end()) {
    throw UsageError{"--format " + name + ": expected " + formatNames(kEveryFormat, ", ", " or ")};
  }
  return row->format;
}

// A real of the number rule within kPixelSpacings, or none for "none".
std::optional<double> millimetres(const std::string& text) {
  // Matched exactly, unlike a format's name, which is taken in any case. The empty result means
  // that no spacing is known, which is different from a spacing of zero.
  if (text == kNoSpacing) {
    return std::nullopt;
  }
  if (const auto value = host::realIn(text, kPixelSpacings)) {
    return *value;
  }
  throw UsageError{"--pixel-spacing " + text + ": expected " +
                   host::realExpected(kPixelSpacings, "millimetres") + ", or none"};
}

// --send HOST:PORT, the host a name or an address ([ADDRESS] for IPv6), the port 1 to 65535.
void parseSendTarget(const std::string& text, SendTarget& target) {
  constexpr unsigned kMostPort = 65535;
  std::string host;
  std::string digits;
  // "[::1]:104" gives the host "::1" and the digits "104". With no "]:" in the text, as in
  // "[::1]", both stay empty and the common test below refuses it.
  if (text.starts_with('[')) {
    if (const std::size_t close = text.find("]:"); close != std::string::npos) {
      host = text.substr(1, close - 1);
      digits = text.substr(close + 2);
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    // The last colon divides the text, so "::1:104" would give the host "::1"; the colon left in
    // it shows an address without brackets.
    host = text.substr(0, colon);
    digits = text.substr(colon + 1);
    if (host.find(':') != std::string::npos) {
      host.clear();  // an IPv6 address goes in brackets
    }
  }
  unsigned port = 0;
  // On overflow from_chars reports an error and leaves port at 0. It skips no blanks and accepts
  // no plus sign, so " 104" and "+104" fail too.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // An empty host or empty digits stand for every way the split above can fail. The test of end
  // refuses trailing text: "104x" parses as 104 but stops before the x.
  if (host.empty() || digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
      error != std::errc() || end != digits.data() + digits.size() || port < 1 ||
      port > kMostPort) {
    throw UsageError{"--send " + text +
                     ": expected HOST:PORT, a host name or address and a port from 1 to 65535"};
  }
  // Written only after all the tests, so a refused text leaves the target as it was.
  target.host = host;
  target.port = port;
}

// An AE title: 1 to 16 characters of printable ASCII, not all blanks, without '\'.
void checkAeTitle(const std::string& option, const std::string& title) {
  constexpr std::size_t kAeTitleCharacters = 16;
  // Bytes from 0x80 up fail whether char is signed or not: as negative values they are below 0x20,
  // as positive ones above 0x7E. Blanks pass here, which is why a title of blanks alone needs its
  // own test below.
  const bool plain = std::all_of(title.begin(), title.end(),
                                 [](char c) { return c >= 0x20 && c < 0x7F && c != '\\'; });
  if (title.empty() || title.size() > kAeTitleCharacters || !plain ||
      title.find_first_not_of(' ') == std::string::npos) {
    throw UsageError{option + " " + title +
                     ": expected an AE title, 1 to 16 printable ASCII characters without '\\'"};
  }
}

// --send-timeout SECONDS, a whole number of the program's rule in its range.
unsigned sendTimeout(const std::string& text) {
  return static_cast<unsigned>(host::integerOption("--send-timeout", text, kSendTimeouts));
}

// The checks that concern more than one option.
void checkTogether(const ExportOptions& o, bool out_given) {
  // The first rule broken is the one reported, so the order below decides which message a command
  // line with several mistakes gets.
  const FormatRow& format = formatRow(o.format);
  // Both the test and the list in the message come from the table's stacks column, so they cannot
  // disagree.
  if (o.stack && !format.stacks) {
    const auto stacks = [](const FormatRow& row) { return row.stacks; };
    throw UsageError{"--stack: only " + formatNames(stacks, ", ", " and ") +
                     " files hold a stack, not " + std::string(format.name)};
  }
  if (o.format == ExportFormat::kNone && o.summary.empty()) {
    throw UsageError{"--format none writes nothing but the summary: give --summary FILE.csv"};
  }
  // Whether --out is needed depends on the format, so it is settled here: --format none with a
  // summary runs without it.
  if (o.format != ExportFormat::kNone && !out_given) {
    throw UsageError{"--out is required"};
  }
  if (o.dicomdir && o.format != ExportFormat::kDicom) {
    throw UsageError{"--dicomdir: a file-set holds DICOM files, not " + std::string(format.name)};
  }
  // The DICOMDIR's patient record needs a Patient ID the user gave, for each study.
  if (o.dicomdir && o.settings.patient_id.empty() && o.patients.empty()) {
    throw UsageError{
        "--dicomdir needs --patient-id (or --patients): the DICOMDIR files each study under its "
        "patient's ID"};
  }
  if (!o.patients.empty()) {
    if (o.format != ExportFormat::kDicom) {
      throw UsageError{"--patients: only DICOM files name a patient, not " +
                       std::string(format.name)};
    }
    // Each option is judged by its value, not by its presence, so --patient-id "" beside
    // --patients counts as not given.
    for (const auto& [given, option] :
         {std::pair(!o.settings.patient_id.empty(), "--patient-id"),
          std::pair(!o.settings.patient_name.empty(), "--patient-name"),
          std::pair(!o.study_uid.empty(), "--study-uid")}) {
      if (given) {
        throw UsageError{std::string(option) +
                         " names one study's patient or UID; --patients gives each study its own"};
      }
    }
  }
  if (o.send.sending() && o.format != ExportFormat::kDicom) {
    throw UsageError{"--send: only DICOM files can be sent to an archive, not " +
                     std::string(format.name)};
  }
}

}  // namespace

ExportCommandLine parseExportCommandLine(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err) {
  // The parser keeps references to these options and to the strings below and writes through them
  // while parsing, so they must all outlive the parse.
  ExportCommandLine line;
  ExportOptions& o = line.options;
  ExportSettings& s = o.settings;
  CLI::App app{
      "yomitas export: the counts of every image, unchanged, in DICOM, NIfTI, TIFF,\n"
      "PNG or CSV",
      "yomitas export"};
  host::useOurHelp(app);
  // Taken as plain text and looked up by formatNamed after the parse, so that aliases and capitals
  // are accepted.
  std::string format;
  app.add_option("-f,--format", format,
                 "what each image (or folder, with --stack) becomes; in any case, and dcm, nii and "
                 "tif for dicom, nifti and tiff")
      ->type_name(formatNames(kEveryFormat, "|", "|"))
      ->required();
  app.add_flag("--stack", o.stack,
               "each folder as one file of all its images (dicom, nifti and tiff only)");
  app.add_option("--modality", s.modality, "DICOM's Modality")
      ->type_name("CODE")
      ->capture_default_str();
  app.add_option("--patient-name", s.patient_name,
                 "DICOM's Patient's Name, at most 64 bytes (default empty)")
      ->type_name("TEXT");
  app.add_option("--patient-id", s.patient_id,
                 "DICOM's Patient ID, at most 64 bytes (default empty)")
      ->type_name("TEXT");
  // Starts as "none", so an option left out goes through millimetres() just as a given one does.
  std::string spacing(kNoSpacing);
  host::addNumberOption(
      app, "--pixel-spacing", spacing,
      {"MM", kPixelSpacings.text(),
       "the side of a pixel in mm (DICOM, NIfTI, TIFF), or none: no file claims a size", spacing});
  app.add_flag("--source-paths", s.source_paths,
               "describe each image by its host path (a stack by its folder), not its DOS "
               "name; by default no file names a host path, folder or file");
  app.add_option("--study-uid", o.study_uid,
                 "DICOM's Study Instance UID (default: made from the folders exported)")
      ->type_name("UID");
  // The paths and the archive's address are read into local strings and reach the options only
  // inside the callback.
  std::string root;
  app.add_option("--root", root,
                 "the folder the names in UIDs and in --patients are taken below (default: each "
                 "folder named, or a file's folder)")
      ->type_name("DIR");
  std::string patients;
  app.add_option("--patients", patients,
                 "a CSV table giving folders below the root their patient and study (DICOM)")
      ->type_name("FILE.csv");
  std::string summary;
  app.add_option("--summary", summary,
                 "also a table of every image's counts, one row each (- for standard output)")
      ->type_name("FILE.csv|-");
  app.add_flag("--dicomdir", o.dicomdir,
               "dicom: the files as a DICOM file-set, OUT/DICOMDIR listing them under file IDs "
               "OUT/S0001/I0001... (series and instance); needs --patient-id or --patients");
  app.add_flag("--skip-existing", o.skip_existing,
               "leave an output that is already there as it is (an interrupted export goes on "
               "where it stopped)");
  std::string send;
  // Kept so that the callback can ask by its count whether --send was given.
  CLI::Option* send_option =
      app.add_option("--send", send, "also store the DICOM files on this archive (a C-STORE SCP)")
          ->type_name("HOST:PORT");
  // The default is taken from the options' own initial value, so the help shows the figure that
  // applies.
  std::string send_timeout = std::to_string(o.send.timeout_seconds);
  // Options that mean something only with --send; the callback refuses them without it. One added
  // for sending belongs in this list to get the same check.
  const std::vector<CLI::Option*> sending_options = {
      app.add_option("--called-ae", o.send.called_ae, "the archive's AE title")
          ->type_name("AE")
          ->capture_default_str(),
      app.add_option("--calling-ae", o.send.calling_ae, "our AE title, as the archive knows us")
          ->type_name("AE")
          ->capture_default_str(),
      host::addNumberOption(app, "--send-timeout", send_timeout,
                            {"SECONDS", kSendTimeouts.text(),
                             "how long a silent archive is waited for, in seconds", send_timeout})};
  const host::BatchOptions batch(app, {" (DICOM, NIfTI)", "images exported at once",
                                       "where the files go (created when missing)", false});
  app.footer(kFooter +
             host::batchExitStatusHelp("exported", "OUT or the summary cannot be written"));

  // Declared outside the callback because the fields that no check reads are copied from it after
  // a successful parse.
  host::BatchValues values;
  // Whatever may throw a UsageError belongs inside this callback. Below, an empty status means
  // that the options are complete and the command may run.
  const auto status = host::parseBatchCommand(app, "yomitas export", out, err, [&] {
    // Must come first: until then the strings hold only their defaults and the counts are zero.
    host::parseArguments(app, argc, argv);
    o.format = formatNamed(format);
    values = batch.values();
    s.level = values.level;
    s.width = values.width;
    o.jobs = values.jobs;
    s.pixel_spacing_mm = millimetres(spacing);
    checkModality(s.modality);
    checkPatientText("--patient-name", s.patient_name);
    checkPatientText("--patient-id", s.patient_id);
    if (!o.study_uid.empty()) {
      checkUid(o.study_uid);
    }
    // Judged by count, not by value, so --called-ae is refused without --send even when it repeats
    // the default title.
    for (const CLI::Option* option : sending_options) {
      if (option->count() > 0 && send_option->count() == 0) {
        throw UsageError{option->get_name() + " goes with --send HOST:PORT"};
      }
    }
    // The titles and the timeout are checked only when sending; otherwise o.send keeps its initial
    // values.
    if (send_option->count() > 0) {
      parseSendTarget(send, o.send);
      checkAeTitle("--called-ae", o.send.called_ae);
      checkAeTitle("--calling-ae", o.send.calling_ae);
      o.send.timeout_seconds = sendTimeout(send_timeout);
    }
    // Has to precede checkTogether, which reads the summary and the patients' file name from the
    // options.
    o.summary = summary;
    o.patients = patients;
    o.root = root;
    // The error_code form returns false instead of throwing, so a missing path, a plain file and
    // an unreadable one get the same refusal. An empty root means that none was given and is not
    // tested.
    if (std::error_code error; !root.empty() && !std::filesystem::is_directory(root, error)) {
      throw UsageError{"--root " + root + ": not a folder"};
    }
    // Needs everything above: the format, the patient texts, the send target and whether --out was
    // given.
    checkTogether(o, values.out_given);
    // Read last, so --patients with a format other than DICOM, or beside --patient-id, is refused
    // before the file is opened.
    if (!o.patients.empty()) {
      o.patient_rows = readPatientManifest(o.patients);
    }
  });
  // The options may be only partly filled here, so the caller must look at run before using them.
  if (status) {
    line.run = false;
    line.exit_status = *status;
    return line;
  }
  // These take no part in the checks, so they are copied only once the command line is accepted;
  // level, width and jobs were copied in the callback.
  o.recursive = values.recursive;
  o.sync = values.sync;
  o.out_directory = values.out_directory;
  o.inputs = values.inputs;
  return line;
}

}  // namespace yomitas::exporting
