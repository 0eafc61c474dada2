// Each file is added by its path and read by DCMTK when its turn comes; the association is made
// once, after every file is in the list, so that its presentation contexts cover them all.
#include "host/export/send/dicom_sender.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmnet/dimse.h>
#include <dcmtk/dcmnet/dstorscu.h>
#include <dcmtk/oflog/oflog.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

// The C-STORE statuses by what they mean, the ones a code's high bits name given as a mask.
struct StoreStatus {
  uint16_t code;
  uint16_t mask;
  std::string_view meaning;
};

constexpr std::array<StoreStatus, 7> kStoreStatuses = {{
    {0x0122, 0xFFFF, "SOP class not supported"},
    {0x0124, 0xFFFF, "not authorised"},
    {0x0210, 0xFFFF, "duplicate invocation"},
    {0x0211, 0xFFFF, "unrecognised operation"},
    {0xA700, 0xFF00, "out of resources"},
    {0xA900, 0xFF00, "data set does not match SOP class"},
    {0xC000, 0xF000, "cannot understand"},
}};

// A warning status: the archive stored the file, having changed or left out some of it.
bool storedWithWarning(uint16_t code) {
  return code == 0xB000 || code == 0xB006 || code == 0xB007;
}

std::string refusal(uint16_t code) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", code);
  std::string text = std::string("refused by the archive: status 0x") + hex;
  for (const StoreStatus& status : kStoreStatuses) {
    if ((code & status.mask) == status.code) {
      return text + " (" + std::string(status.meaning) + ")";
    }
  }
  return text;
}

// What a failed step of the association means, in a user's words where DCMTK's are terse.
std::string meaning(const OFCondition& condition, const SendTarget& target) {
  const std::string seconds = std::to_string(target.timeout_seconds) + " s";
  if (condition == DUL_ASSOCIATIONREJECTED) {
    return "the archive rejected the association (is " + target.called_ae +
           " its AE title, and does it accept " + target.calling_ae + "?)";
  }
  if (condition == NET_EC_NoAcceptablePresentationContexts) {
    return "refused by the archive: it accepts none of the files' SOP classes in Explicit VR "
           "Little Endian or another uncompressed syntax";
  }
  if (condition.module() == OFM_dcmnet && condition.code() == DULC_TCPINITERROR) {
    // DCMTK's text is its own heading and then the system's reason.
    const std::string text = condition.text();
    const std::size_t colon = text.find(": ");
    return "cannot connect: " + (colon == std::string::npos ? text : text.substr(colon + 2));
  }
  if (condition == DUL_READTIMEOUT || condition == DIMSE_NODATAAVAILABLE) {
    return "no answer within " + seconds + " (--send-timeout)";
  }
  if (condition == DUL_PEERABORTEDASSOCIATION || condition == DUL_NETWORKCLOSED) {
    return "the archive ended the association: " + std::string(condition.text());
  }
  return condition.text();
}

// DCMTK's Storage SCU with each file's outcome kept by its place in the list given, and the
// sending stopped between files when asked.
class ArchiveStore : public DcmStorageSCU {
 public:
  ArchiveStore(std::span<const fs::path> files, const std::function<bool()>& stop)
      : problems_(files.size()), stop_(stop) {
    for (std::size_t k = 0; k < files.size(); ++k) {
      index_.emplace(files[k].string(), k);
    }
  }

  std::vector<std::optional<std::string>>& problems() { return problems_; }
  bool answered(std::size_t k) const { return answered_.contains(k); }

 protected:
  void notifySOPInstanceSent(const TransferEntry& entry) override {
    const auto place = index_.find(entry.Filename.getCharPointer());
    if (place == index_.end()) {
      return;
    }
    const std::size_t k = place->second;
    answered_.emplace(k);
    const uint16_t code = entry.ResponseStatusCode;
    if (!entry.RequestSent) {
      problems_[k] = "not sent: the archive took no presentation context for it";
    } else if (code == STATUS_Success || storedWithWarning(code)) {
      problems_[k].reset();
    } else {
      problems_[k] = refusal(code);
    }
  }

  OFBool shouldStopAfterCurrentSOPInstance() override { return stop_() ? OFTrue : OFFalse; }

 private:
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::optional<std::string>> problems_;
  std::unordered_set<std::size_t> answered_;
  const std::function<bool()>& stop_;
};

}  // namespace

SendOutcome sendDicomFiles(const SendTarget& target, std::span<const fs::path> files,
                           const std::function<bool()>& stop) {
  // The outcome is reported in the command's own messages; DCMTK's log would repeat it.
  OFLog::configure(OFLogger::OFF_LOG_LEVEL);
  ArchiveStore store(files, stop);
  store.setAETitle(target.calling_ae);
  store.setPeerAETitle(target.called_ae);
  store.setPeerHostName(target.host);
  store.setPeerPort(static_cast<Uint16>(target.port));
  // A silent peer is given the timeout at every step: connecting, the association, each answer.
  const auto seconds = static_cast<Uint32>(target.timeout_seconds);
  store.setConnectionTimeout(static_cast<Sint32>(seconds));
  store.setACSETimeout(seconds);
  store.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
  store.setDIMSETimeout(seconds);
  SendOutcome outcome;
  auto& problems = store.problems();
  for (std::size_t k = 0; k < files.size(); ++k) {
    const OFCondition added = store.addDicomFile(files[k].c_str());
    problems[k] = added.good() ? std::optional<std::string>("not sent: the sending stopped first")
                               : "not sent: " + std::string(added.text());
  }
  // The network is set up with the presentation contexts already in place.
  OFCondition condition = store.addPresentationContexts();
  if (condition.good()) {
    condition = store.initNetwork();
  }
  if (condition.good()) {
    condition = store.negotiateAssociation();
  }
  if (condition.bad()) {
    outcome.failure = meaning(condition, target);
    for (auto& problem : problems) {
      if (problem) {
        problem = outcome.failure;
      }
    }
    outcome.problems = std::move(problems);
    return outcome;
  }
  condition = store.sendSOPInstances();
  if (condition.bad()) {
    // The association broke off: the files it did not answer for say so.
    for (std::size_t k = 0; k < files.size(); ++k) {
      if (!store.answered(k) && problems[k]) {
        problems[k] = "not sent: " + meaning(condition, target);
      }
    }
    store.abortAssociation();
  } else {
    store.releaseAssociation();
  }
  outcome.problems = std::move(problems);
  return outcome;
}

}  // namespace yomitas::exporting
