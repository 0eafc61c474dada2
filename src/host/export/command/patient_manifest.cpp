/*
 * Turns the --patients CSV into checked rows and finds the row that covers a folder. The whole
 * file is loaded and fed to libcsv a line at a time; its callbacks gather fields and close rows,
 * the first row choosing the column rules by which later rows are checked and normalised. The
 * first fault throws UsageError, so no partial table is returned. ManifestIndex then compares
 * folders as exact text, so a caller must pass them in the form belowRoot gives.
 */
#include "host/export/command/patient_manifest.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include "host/support/command_line_parse.h"
#include "host/support/shift_jis.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using host::UsageError;

enum class Kind : uint8_t { kFolder, kText, kDate, kTime, kSex };

// A column: its name in the header, what its values are, the most characters a text holds (DICOM's
// LO and PN hold 64, SH 16), and the record's field it fills.
struct ColumnRule {
  std::string_view name;
  Kind kind;
  // Read for kText alone; the 0 of the other kinds is not a limit.
  std::size_t limit;
  // Null for the folder column, whose value goes to ManifestRow::folder, so the kind must be
  // tested before this is used.
  std::string StudyRecord::*field;
};

// The folder column must stay first, since header() and record() refer to it as kColumns[0]. The
// entries' addresses serve as the columns' identities, and header()'s message repeats their names,
// so a new column belongs there too.
constexpr std::array<ColumnRule, 10> kColumns = {{
    {"folder", Kind::kFolder, 0, nullptr},
    {"patient_id", Kind::kText, 64, &StudyRecord::patient_id},
    {"patient_name", Kind::kText, 64, &StudyRecord::patient_name},
    {"birth_date", Kind::kDate, 0, &StudyRecord::birth_date},
    {"sex", Kind::kSex, 0, &StudyRecord::sex},
    {"study_date", Kind::kDate, 0, &StudyRecord::study_date},
    {"study_time", Kind::kTime, 0, &StudyRecord::study_time},
    {"study_description", Kind::kText, 64, &StudyRecord::study_description},
    {"accession_number", Kind::kText, 16, &StudyRecord::accession_number},
    {"referring_physician", Kind::kText, 64, &StudyRecord::referring_physician},
}};

// True for an empty text, so callers check the length first.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects digits only, and few enough for an int; callers pass at most four.
int number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
  }
  return value;
}

// YYYYMMDD or YYYY-MM-DD, a day of the calendar: as YYYYMMDD, or none.
std::optional<std::string> dicomDate(std::string_view text) {
  std::string digits(text);
  // 2024-02-29 becomes 20240229. Other texts go on unchanged: 2024-2-29 has nine characters, keeps
  // its dashes and fails the test for eight digits.
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    digits = std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) +
             std::string(text.substr(8, 2));
  }
  if (digits.size() != 8 || !allDigits(digits)) {
    return std::nullopt;
  }
  const int year = number(digits.substr(0, 4));
  const int month = number(digits.substr(4, 2));
  const int day = number(digits.substr(6, 2));
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month's range is tested before it indexes kDays, and || stops there, so month 0 or 13
  // reads nothing outside the array. 29 February passes for 2000 but not for 1900.
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0)) {
    return std::nullopt;
  }
  return digits;
}

// HHMMSS or HH:MM:SS: as HHMMSS, or none.
std::optional<std::string> dicomTime(std::string_view text) {
  std::string digits(text);
  if (text.size() == 8 && text[2] == ':' && text[5] == ':') {
    digits = std::string(text.substr(0, 2)) + std::string(text.substr(3, 2)) +
             std::string(text.substr(6, 2));
  }
  // The digits are checked before number() reads them. Seconds run to 60 because DICOM allows for
  // a leap second: 23:59:60 gives 235960.
  if (digits.size() != 6 || !allDigits(digits) || number(digits.substr(0, 2)) > 23 ||
      number(digits.substr(2, 2)) > 59 || number(digits.substr(4, 2)) > 60) {
    return std::nullopt;
  }
  return digits;
}

// A folder below the root, '/' between its parts, "." for the root: as ManifestRow::folder.
std::optional<std::string> belowRoot(std::string_view text) {
  const fs::path path(text);
  if (text.empty() || path.is_absolute()) {
    return std::nullopt;
  }
  // Works on the text alone, without looking at the disk: a/./b/../c/ becomes a/c/, and the loop
  // below makes it a/c, so that different spellings of a folder compare equal.
  std::string folder = path.lexically_normal().generic_string();
  while (folder.size() > 1 && folder.back() == '/') {
    folder.pop_back();
  }
  // In a normalised relative path, parts that climb above the root stand at the front, so these
  // two tests find them: a/../../b has become ../b. A folder named ..a is still accepted.
  if (folder == ".." || folder.starts_with("../")) {
    return std::nullopt;
  }
  return folder;
}

// What is wrong with a text of at most limit characters, or nothing.
std::optional<std::string> textProblem(std::string_view text, std::size_t limit) {
  std::size_t bad_at = 0;
  const auto characters = host::decodeUtf8(text, bad_at);
  if (!characters) {
    return "not UTF-8 text (at byte " + std::to_string(bad_at + 1) + " of the field)";
  }
  if (std::any_of(characters->begin(), characters->end(),
                  [](char32_t c) { return c < 0x20 || c == 0x7F || c == '\\'; })) {
    return std::string("a '\\' or a control character, which DICOM's texts do not hold");
  }
  // Counts decoded characters, not bytes: 64 kanji fit a limit of 64 though they take 192 bytes in
  // UTF-8.
  if (characters->size() > limit) {
    return "more than the " + std::to_string(limit) + " characters DICOM holds here";
  }
  return std::nullopt;
}

// The table as libcsv reads it, one line at a time so that each row knows the line it starts on.
class ManifestReader {
 public:
  explicit ManifestReader(const fs::path& path) : file_(path.string()) {
    // CSV_STRICT makes csv_parse stop at a misplaced quote, and CSV_STRICT_FINI makes csv_fini
    // report a quoted field still open at the end; without them libcsv would accept both.
    csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI);
    // RFC 4180: blanks belong to the field.
    csv_set_space_func(&parser_, [](unsigned char) { return 0; });
  }
  ~ManifestReader() { csv_free(&parser_); }
  // The parser owns a buffer that csv_free releases, so a copy would release it a second time.
  ManifestReader(const ManifestReader&) = delete;
  ManifestReader& operator=(const ManifestReader&) = delete;

  std::vector<ManifestRow> read(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
      text.remove_prefix(3);  // a byte-order mark, as spreadsheets write one
    }
    while (!text.empty()) {
      ++line_;
      // A last line without a line feed gives npos, and the minimum then takes all that is left.
      // For "a,b", a line feed and "c", the chunks are 4 bytes and 1. The loop's test keeps size()
      // - 1 from wrapping.
      const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
      const std::string_view chunk = text.substr(0, end);
      // Returns how many bytes it took; fewer than given means it stopped at an error, and that
      // count places the fault in the line. The parser keeps its state between calls, so a quoted
      // field may run over several chunks.
      const std::size_t done =
          csv_parse(&parser_, chunk.data(), chunk.size(), onField, onRow, this);
      if (done != chunk.size()) {
        fail(line_, "at byte " + std::to_string(done + 1) +
                        ": not CSV as RFC 4180 has it (a quote inside an unquoted field, or "
                        "text after a closing quote)");
      }
      text.remove_prefix(end);
    }
    // Also closes a last row that has no line end, so the callbacks can still add a row here. It
    // must come before the rows are handed over.
    if (csv_fini(&parser_, onField, onRow, this) != 0) {
      fail(row_line_, "a quoted field that is never closed");
    }
    // An empty file ends here, as no row ever reached header().
    if (columns_.empty()) {
      fail(1, "no header row naming the columns");
    }
    // Moves the rows out, so a reader serves for one read.
    return std::move(rows_);
  }

 private:
  // libcsv takes plain functions; self is the reader passed to csv_parse and csv_fini.
  static void onField(void* data, std::size_t size, void* self) {
    static_cast<ManifestReader*>(self)->field(
        std::string_view(static_cast<const char*>(data), size));
  }
  static void onRow(int /*terminator*/, void* self) { static_cast<ManifestReader*>(self)->row(); }

  void field(std::string_view value) {
    if (fields_.empty()) {
      row_line_ = next_row_line_;
    }
    // Copied, because libcsv reuses its buffer for the next field.
    fields_.emplace_back(value);
  }

  void row() {
    if (fields_.empty()) {
      row_line_ = next_row_line_;
    }
    // No columns yet means this is the first row; header() either fills columns_ or throws, so it
    // runs once.
    if (columns_.empty()) {
      header();
    } else {
      record();
    }
    // field() knows a new row by this list being empty.
    fields_.clear();
    next_row_line_ = line_ + 1;
  }

  void header() {
    for (std::size_t k = 0; k < fields_.size(); ++k) {
      // The match is exact: a capital letter or a blank beside the name makes the column unknown.
      const auto rule = std::find_if(kColumns.begin(), kColumns.end(),
                                     [&](const ColumnRule& r) { return r.name == fields_[k]; });
      if (rule == kColumns.end()) {
        failAt(k,
               "an unknown column; the columns are folder, patient_id, patient_name, "
               "birth_date, sex, study_date, study_time, study_description, "
               "accession_number and referring_physician");
      }
      if (std::find(columns_.begin(), columns_.end(), &*rule) != columns_.end()) {
        failAt(k, "a column named twice");
      }
      columns_.push_back(&*rule);
    }
    // Only the folder column is required; a column left out leaves its field of the record at its
    // default.
    if (std::find(columns_.begin(), columns_.end(), &kColumns[0]) == columns_.end()) {
      fail(row_line_, "the header names no folder column");
    }
  }

  void record() {
    // Checked first, since the loop below uses one index for both lists.
    if (fields_.size() != columns_.size()) {
      fail(row_line_, "a row of " + std::to_string(fields_.size()) +
                          " fields where the header has " + std::to_string(columns_.size()));
    }
    ManifestRow row;
    row.line = row_line_;
    for (std::size_t k = 0; k < fields_.size(); ++k) {
      const ColumnRule& rule = *columns_[k];
      // Holds a value whenever it returns, as a bad field throws, so it is read below without a
      // test.
      std::optional<std::string> value = valueOf(rule, k);
      if (rule.kind == Kind::kFolder) {
        row.folder = *value;
      } else {
        row.record.*rule.field = *value;
      }
    }
    // Folders are compared as normalised, so a/b and a/b/ clash. A refused emplace leaves the
    // earlier entry, and the message can name its line.
    const auto [at, added] = folders_.emplace(row.folder, row.line);
    if (!added) {
      failAt(columnOf(kColumns[0]),
             "folder " + row.folder + " has a row already, on line " + std::to_string(at->second));
    }
    rows_.push_back(std::move(row));
  }

  // Field k as the record holds it; throws UsageError when it is not a value of its column.
  std::optional<std::string> valueOf(const ColumnRule& rule, std::size_t k) const {
    const std::string& text = fields_[k];
    // An empty field means the value is not given and skips the checks, which would refuse an
    // empty date, time or sex. An empty folder must still fail, as the root is written ".".
    if (text.empty() && rule.kind != Kind::kFolder) {
      return text;
    }
    std::optional<std::string> value;
    switch (rule.kind) {
      case Kind::kFolder:
        value = belowRoot(text);
        if (!value) {
          failAt(k,
                 "expected a folder below the root (. for the root itself), not \"" + text + "\"");
        }
        break;
      case Kind::kText:
        if (const auto problem = textProblem(text, rule.limit)) {
          failAt(k, *problem);
        }
        value = text;
        break;
      case Kind::kDate:
        value = dicomDate(text);
        if (!value) {
          failAt(k, "expected a date as YYYYMMDD or YYYY-MM-DD, not \"" + text + "\"");
        }
        break;
      case Kind::kTime:
        value = dicomTime(text);
        if (!value) {
          failAt(k, "expected a time as HHMMSS or HH:MM:SS, not \"" + text + "\"");
        }
        break;
      case Kind::kSex:
        if (text != "M" && text != "F" && text != "O") {
          failAt(k, "expected M, F, O or nothing, not \"" + text + "\"");
        }
        value = text;
        break;
    }
    return value;
  }

  // Gives columns_.size() for a column the header lacks; the folder column, the one asked for, is
  // there once header() has passed.
  std::size_t columnOf(const ColumnRule& rule) const {
    return static_cast<std::size_t>(std::find(columns_.begin(), columns_.end(), &rule) -
                                    columns_.begin());
  }

  // Numbers columns from 1. While header() runs, columns_ holds only the names accepted so far, so
  // a refused one is taken from its field: for "folder,foo", column 1 fails with one name
  // accepted, and the message says column 2 (foo).
  [[noreturn]] void failAt(std::size_t column, const std::string& what) const {
    fail(row_line_,
         "column " + std::to_string(column + 1) + " (" +
             (columns_.size() > column ? std::string(columns_[column]->name) : fields_[column]) +
             "): " + what);
  }
  [[noreturn]] void fail(int32_t line, const std::string& what) const {
    throw UsageError{"--patients " + file_ + ": line " + std::to_string(line) + ": " + what};
  }

  std::string file_;
  csv_parser parser_{};
  int32_t line_ = 0;           // the line being read
  int32_t row_line_ = 1;       // the line the row being read starts on
  int32_t next_row_line_ = 1;  // the line the next row starts on
  std::vector<std::string> fields_;
  std::vector<const ColumnRule*> columns_;  // the header's, in its order
  std::map<std::string, int32_t> folders_;  // each row's folder, to its line
  std::vector<ManifestRow> rows_;
};

}  // namespace

std::vector<ManifestRow> readPatientManifest(const fs::path& path) {
  // Binary keeps the line ends as they are in the file, so byte positions in messages match it.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw UsageError{"--patients " + path.string() + ": cannot be read"};
  }
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) {
    throw UsageError{"--patients " + path.string() + ": cannot be read"};
  }
  return ManifestReader(path).read(text);
}

// Keeps positions in rows, not the rows themselves, so the results are of use only with the same
// rows in the same order.
ManifestIndex::ManifestIndex(std::span<const ManifestRow> rows) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    by_folder_.emplace(rows[k].folder, k);
  }
}

// Tries the folder, then each folder above it: a/b/c, a/b, a and last ".". The nearest row thus
// wins over one higher up, and the loop ends at "." when nothing covers the folder.
std::optional<std::size_t> ManifestIndex::rowOf(std::string folder) const {
  while (true) {
    if (const auto found = by_folder_.find(folder); found != by_folder_.end()) {
      return found->second;
    }
    if (folder == ".") {
      return std::nullopt;
    }
    const std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  }
}

}  // namespace yomitas::exporting
