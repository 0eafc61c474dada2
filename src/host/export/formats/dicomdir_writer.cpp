#include "host/export/formats/dicomdir_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcddirif.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/oflog.h>
#include <dcmtk/oflog/spi/logevent.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "host/export/formats/export_error.h"
#include "host/export/formats/name_uid.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
namespace log4cplus = dcmtk::log4cplus;

// The File-set ID (a code string of at most 16 characters) every DICOMDIR of ours carries.
constexpr const char* kFileSetId = "YOMITAS";
// The directory code reports why it refused a file through DCMTK's log, of this name.
constexpr const char* kDcmdataLogger = "dcmtk.dcmdata";

// A folder of its own under the system's temporary folder for the DICOMDIR while DCMTK makes
// it, removed with what it holds.
class MakingFolder {
 public:
  MakingFolder() {
    std::string pattern = (fs::temp_directory_path() / "yomitas-dicomdir-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ExportError("cannot make a folder to make the DICOMDIR in: " +
                        std::system_category().message(errno));
    }
    path_ = pattern;
  }
  ~MakingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  MakingFolder(const MakingFolder&) = delete;
  MakingFolder& operator=(const MakingFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// DCMTK's messages of a warning or worse, kept as lines in the order logged.
class MessageList : public log4cplus::Appender {
 public:
  ~MessageList() override { destructorImpl(); }
  void close() override {}
  const std::vector<std::string>& lines() const { return lines_; }

 protected:
  void append(const log4cplus::spi::InternalLoggingEvent& event) override {
    const auto& text = event.getMessage();
    const std::string_view line(text.data(), text.size());
    // DCMTK lays some reports out over several indented lines, some blank.
    const std::size_t first = line.find_first_not_of(' ');
    if (event.getLogLevel() >= log4cplus::WARN_LOG_LEVEL && first != std::string_view::npos) {
      lines_.emplace_back(line.substr(first));
    }
  }

 private:
  std::vector<std::string> lines_;
};

// While it lives, DCMTK's data messages go to a list instead of standard error, so that the
// reasons can be told in the export's own words.
class CapturedMessages {
 public:
  CapturedMessages() : logger_(OFLog::getLogger(kDcmdataLogger)), list_(new MessageList) {
    additive_ = logger_.getAdditivity();
    logger_.setAdditivity(false);
    logger_.addAppender(list_);
  }
  ~CapturedMessages() {
    logger_.removeAppender(list_);
    logger_.setAdditivity(additive_);
  }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  // The messages so far, joined: the reason of a failure.
  std::string joined() const {
    std::string text;
    for (const std::string& line : list().lines()) {
      text += (text.empty() ? "" : "; ") + line;
    }
    return text;
  }
  const std::vector<std::string>& lines() const { return list().lines(); }

 private:
  const MessageList& list() const { return dynamic_cast<const MessageList&>(*list_); }

  OFLogger logger_;
  log4cplus::SharedAppenderPtr list_;
  bool additive_ = true;
};

void check(const OFCondition& status, const std::string& what, const CapturedMessages& messages) {
  if (status.bad()) {
    const std::string reasons = messages.joined();
    throw ExportError(what + ": " + (reasons.empty() ? status.text() : reasons));
  }
}

// Every record's values but its offsets (which depend on where the records lie in the file), in
// the order of the records' tree.
void addRecords(DcmDirectoryRecord& record, std::string& listing) {
  for (unsigned long k = 0; k < record.card(); ++k) {
    DcmElement* element = record.getElement(k);
    if (element == nullptr || element->ident() == EVR_up || element->ident() == EVR_SQ) {
      continue;
    }
    OFString value;
    element->getOFStringArray(value);
    listing += element->getTag().toString().c_str();  // NOLINT(readability-redundant-string-cstr)
    listing.append(value.c_str(), value.size());      // NOLINT(readability-redundant-string-cstr)
    listing.push_back('\0');
  }
  for (unsigned long k = 0; k < record.cardSub(); ++k) {
    addRecords(*record.getSub(k), listing);
    listing.push_back('\n');
  }
}

// DCMTK names a new DICOMDIR with a UID of its own making, from the clock; the DICOMDIR it wrote
// is read back and named from its records instead.
void nameFromRecords(const fs::path& made, const CapturedMessages& messages) {
  DcmDicomDir dicomdir(OFFilename(made.c_str()));
  check(dicomdir.error(), "DCMTK cannot read back the DICOMDIR it made", messages);
  std::string listing = "file-set";
  listing.push_back('\0');
  addRecords(dicomdir.getRootRecord(), listing);
  const std::string uid = uuidUid(
      nameBasedUuid(std::span(reinterpret_cast<const uint8_t*>(listing.data()), listing.size())));
  DcmMetaInfo& meta = *dicomdir.getDirFileFormat().getMetaInfo();
  check(meta.putAndInsertString(DCM_MediaStorageSOPInstanceUID, uid.c_str()),
        "DCMTK refused the DICOMDIR's UID", messages);
  check(dicomdir.write(DICOMDIR_DEFAULT_TRANSFERSYNTAX, EET_ExplicitLength, EGL_withoutGL),
        "DCMTK cannot write the DICOMDIR", messages);
}

std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (!in.eof() && in.fail()) {
    throw ExportError("cannot read back the DICOMDIR made in " + path.string());
  }
  return bytes;
}

}  // namespace

std::vector<uint8_t> encodeDicomDir(const fs::path& directory,
                                    std::span<const std::string> file_ids, Warnings& warnings) {
  const MakingFolder folder;
  const fs::path made = folder.path() / DEFAULT_DICOMDIR_NAME;
  {
    const CapturedMessages messages;
    DicomDirInterface dicomdir;
    dicomdir.disableBackupMode();
    // A file that disagrees with the records made of the files before it (another Study ID for
    // the same study, say) is refused as one that cannot be listed is: the DICOMDIR lists every
    // file written or none.
    dicomdir.enableAbortMode();
    check(dicomdir.createNewDicomDir(DicomDirInterface::AP_GeneralPurpose, OFFilename(made.c_str()),
                                     kFileSetId),
          "DCMTK cannot make a DICOMDIR", messages);
    for (const std::string& id : file_ids) {
      check(dicomdir.addDicomFile(OFFilename(id.c_str()), OFFilename(directory.c_str())),
            "the DICOMDIR cannot list " + id, messages);
    }
    check(dicomdir.writeDicomDir(EET_ExplicitLength, EGL_withoutGL),
          "DCMTK cannot write the DICOMDIR", messages);
    nameFromRecords(made, messages);
    warnings.insert(warnings.end(), messages.lines().begin(), messages.lines().end());
  }
  return bytesOf(made);
}

}  // namespace yomitas::exporting
