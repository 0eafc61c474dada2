// The request yomitas hands the export helper: every option comes back as it went, through the
// bytes and through the sealed memory file; bytes that are not exactly a request, and a descriptor
// that is not a sealed memory file, are refused with what is wrong; the helper's one argument.
#include "host/export/command/export_request.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

// Every option away from its default, with the texts a command line may hold: a path that is not
// UTF-8, control characters, an empty input, a long one.
ExportOptions everyOption() {
  ExportOptions o;
  o.format = ExportFormat::kTiff;
  o.stack = true;
  o.settings.level = -999;
  o.settings.width = 0;
  o.settings.modality = "NM";
  o.settings.patient_name = "山田^太郎";
  o.settings.patient_id = "ID\t42";
  o.settings.pixel_spacing_mm = 0.1;
  o.settings.source_paths = true;
  o.study_uid = "1.2.826.0.1";
  o.summary = "counts,\n.csv";
  o.recursive = true;
  o.sync = true;
  o.dicomdir = true;
  o.jobs = 256;
  o.out_directory = "out/\xFF\xFE";
  o.inputs = {"a.IMG", "", "dir/b\x01.IMG", std::string(5000, 'x')};
  o.root = "archive";
  o.patients = "patients.csv";
  ManifestRow row{"a/b", 7, {}};
  row.record = {"0042", "山田^太郎", "19500101", "F", "20240102", "030405", "bone", "A1", "DR^X"};
  o.patient_rows = {row, {".", 9, {}}};
  o.skip_existing = true;
  o.send = {"pacs.example", 65535, "ARCHIVE", "CT 7", 3600};
  return o;
}

std::string describe(const ExportOptions& o) {
  std::string text = std::string(formatRow(o.format).name) + " jobs " + std::to_string(o.jobs) +
                     " out " + o.out_directory.string() + " inputs";
  for (const auto& input : o.inputs) {
    text += " [" + input.string() + "]";
  }
  return text;
}

TEST(ExportRequest, EveryOptionComesBackAsItWent) {
  for (const ExportOptions& options : {ExportOptions{}, everyOption()}) {
    SCOPED_TRACE(describe(options));
    EXPECT_EQ(decodeRequest(encodeRequest(options)), options);
    const RequestFile file(options);
    // readRequestFile closes what it is given; the file closes its own descriptor.
    EXPECT_EQ(readRequestFile(::dup(file.descriptor())), options);
  }
}

std::string refusal(std::string_view bytes) {
  try {
    decodeRequest(bytes);
  } catch (const RequestError& error) {
    return error.what();
  }
  return "not refused";
}

TEST(ExportRequest, EveryShorterRequestIsRefused) {
  const std::string bytes = encodeRequest(everyOption());
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const std::string said = refusal(std::string_view(bytes).substr(0, length));
    EXPECT_TRUE(said == "the request ends early" || said == "not a request of yomitas export")
        << length << ": " << said;
  }
}

struct MalformedCase {
  const char* name;
  std::function<void(std::string& bytes)> spoil;
  const char* refusal;
};

// Where the fixed fields of a request of ExportOptions{} lie: the tag, the version, the format
// and --stack.
constexpr std::size_t kVersionAt = 22;
constexpr std::size_t kFormatAt = 26;
constexpr std::size_t kStackAt = 27;

TEST(ExportRequest, BytesThatAreNotARequestAreRefused) {
  const MalformedCase cases[] = {
      {"another tag", [](std::string& b) { b[0] = 'Y'; }, "not a request of yomitas export"},
      {"another version", [](std::string& b) { b[kVersionAt] = 3; },
       "a request of version 3, not 2"},
      {"a format there is not", [](std::string& b) { b[kFormatAt] = 6; },
       "the request names format 6, which there is not"},
      {"a yes or no of 2", [](std::string& b) { b[kStackAt] = 2; },
       "the request holds 2 for a yes or no"},
      {"a byte after the end", [](std::string& b) { b.push_back('\0'); },
       "the request goes on after its end"},
      {"no jobs",
       [](std::string& b) {
         ExportOptions o;
         o.jobs = 0;
         b = encodeRequest(o);
       },
       "the request asks for 0 jobs"},
  };
  for (const MalformedCase& c : cases) {
    std::string bytes = encodeRequest(ExportOptions{});
    ASSERT_EQ(refusal(bytes), "not refused");
    c.spoil(bytes);
    EXPECT_EQ(refusal(bytes), c.refusal) << c.name;
  }
}

std::string fileRefusal(int descriptor) {
  try {
    readRequestFile(descriptor);
  } catch (const RequestError& error) {
    return error.what();
  }
  return "not refused";
}

// Only a sealed memory file is a request: not a file on disk holding a request's bytes, not an
// unsealed memory file, not a descriptor that is not open.
TEST(ExportRequest, OnlyASealedMemoryFileIsRead) {
  const std::string bytes = encodeRequest(everyOption());
  const testing::TestFolder folder("yomitas-request");
  const auto path = folder / "request";
  const int on_disk = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::write(on_disk, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(fileRefusal(on_disk), "descriptor " + std::to_string(on_disk) +
                                      " holds no request: it is not a sealed memory file");
  const int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  ASSERT_EQ(::write(unsealed, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(fileRefusal(unsealed), "descriptor " + std::to_string(unsealed) +
                                       " holds no request: it is not a sealed memory file");
  // Both were closed by the refusal.
  EXPECT_EQ(fileRefusal(unsealed),
            "descriptor " + std::to_string(unsealed) + " holds no request: it is not open");
}

TEST(ExportRequest, TheHelpersArgumentNamesOneDescriptorInDecimal) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"--request-fd=3", 3},
      {"--request-fd=0", 0},
      {"--request-fd=2147483647", 2147483647},
      {"--request-fd=2147483648", std::nullopt},
      {"--request-fd=", std::nullopt},
      {"--request-fd=03", std::nullopt},
      {"--request-fd=-1", std::nullopt},
      {"--request-fd=+1", std::nullopt},
      {"--request-fd=3x", std::nullopt},
      {"--request-fd=0x3", std::nullopt},
      {"--request-fd 3", std::nullopt},
      {"--format", std::nullopt},
  };
  for (const auto& [argument, descriptor] : cases) {
    EXPECT_EQ(requestDescriptor(argument), descriptor) << argument;
  }
  EXPECT_EQ(requestDescriptor(requestArgument(17)), 17);
}

}  // namespace
}  // namespace yomitas::exporting
