#include "host/export/formats/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrus.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "host/export/formats/dicom_text.h"
#include "host/export/formats/display_window.h"
#include "host/export/formats/export_error.h"
#include "host/export/formats/local_time.h"
#include "host/export/formats/name_uid.h"

namespace yomitas::exporting {
namespace {

// The longest LO, PN (per component group) and SH values.
constexpr std::size_t kLongString = 64;
constexpr std::size_t kShortString = 16;
constexpr Uint16 kSide = static_cast<Uint16>(viewer::kImageSide);
// The VOI LUT: an entry of 16 bits for each stored value from 0, and one more, for 256, which no
// sample reaches. Entries of 8 bits are read two ways: packed two to a word, as dciodvfy expects
// them and pydicom cannot read them, or one to a word, as pydicom and many viewers take them;
// entries of 16 bits are one to a word for every reader. Grey g is g * 257, so that an 8-bit
// display of the output range 0..65535 shows g again. The last entry is the top of that range,
// so that the largest entry needs all 16 bits even when the program shows every sample dark:
// dciodvfy checks that it does, and a reader that scales by the largest entry scales right.
constexpr Uint16 kVoiLutEntries = 257;
constexpr Uint16 kVoiLutDescriptor[] = {kVoiLutEntries, 0, 16};
constexpr Uint16 kByteToWord = 257;
constexpr Uint16 kVoiLutTop = 65535;
// The longest value an attribute of a 16-bit length holds in Explicit VR, kept even.
constexpr std::size_t kLongestShortValue = 65534;

class DatasetBuilder {
 public:
  explicit DatasetBuilder(DcmDataset& dataset) : dataset_(dataset) {}

  void put(const DcmTagKey& tag, std::string_view value) {
    check(dataset_.putAndInsertOFStringArray(tag, OFString(value.data(), value.size())), tag);
    ascii_ = ascii_ && isAscii(value);
  }
  void put(const DcmTagKey& tag, Uint16 value) {
    check(dataset_.putAndInsertUint16(tag, value), tag);
  }
  void putTag(const DcmTagKey& tag, const DcmTagKey& value) {
    check(dataset_.putAndInsertTagKey(tag, value), tag);
  }
  // A VOI LUT Sequence of one item holding lut.
  void putVoiLut(const VoiLut& lut) {
    DcmItem* item = nullptr;
    check(dataset_.findOrCreateSequenceItem(DCM_VOILUTSequence, item, -2), DCM_VOILUTSequence);
    // The dictionary leaves the descriptor's VR (US or SS) and the data's (US or OW) open:
    // unsigned samples make the descriptor US, and the data is US as well, a word an entry.
    putWords(*item, DCM_LUTDescriptor, kVoiLutDescriptor);
    std::array<Uint16, kVoiLutEntries> words{};
    static_assert(words.size() == std::tuple_size_v<decltype(lut.greys)> + 1);
    std::transform(lut.greys.begin(), lut.greys.end(), words.begin(),
                   [](uint8_t grey) { return static_cast<Uint16>(grey * kByteToWord); });
    words.back() = kVoiLutTop;
    putWords(*item, DCM_LUTData, words);
    check(item->putAndInsertString(DCM_LUTExplanation, lut.explanation.c_str()),
          DCM_LUTExplanation);
  }
  void putPixels(std::span<const uint8_t> pixels) {
    check(dataset_.putAndInsertUint8Array(DCM_PixelData, pixels.data(),
                                          static_cast<unsigned long>(pixels.size())),
          DCM_PixelData);
  }
  // Whether every text put so far is ASCII, so that no character set need be named.
  bool ascii() const { return ascii_; }

 private:
  static void check(const OFCondition& status, const DcmTagKey& tag) {
    if (status.bad()) {
      // OFString is std::string only in some builds of DCMTK, so it goes through its bytes.
      throw ExportError(
          "DICOM refused " +
          std::string(tag.toString().c_str()) +  // NOLINT(readability-redundant-string-cstr)
          ": " + status.text());
    }
  }

  static void putWords(DcmItem& item, const DcmTagKey& tag, std::span<const Uint16> words) {
    auto element = std::make_unique<DcmUnsignedShort>(DcmTag(tag, EVR_US));
    check(element->putUint16Array(words.data(), static_cast<unsigned long>(words.size())), tag);
    check(item.insert(element.get(), true), tag);
    static_cast<void>(element.release());  // the item owns it now
  }

  DcmDataset& dataset_;
  bool ascii_ = true;
};

void checkSettings(const ExportSettings& settings) {
  if (!isCodeString(settings.modality)) {
    throw ExportError("a modality is 1 to 16 capital letters, digits, blanks or '_': " +
                      settings.modality);
  }
  for (const std::string* text : {&settings.patient_name, &settings.patient_id}) {
    if (characterCount(*text) > kLongString || text->find('\\') != std::string::npos) {
      throw ExportError("a patient's name or ID holds at most 64 characters and no '\\': " + *text);
    }
  }
  if (!(settings.pixel_spacing_mm > 0)) {
    throw ExportError("a pixel spacing is a positive number of millimetres");
  }
}

std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') {
    path.remove_suffix(1);
  }
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The modules every instance has: patient, study, series, equipment, the image and its pixels'
// description. content is the time the instance's content was last changed.
void putCommon(DatasetBuilder& out, const ExportSettings& settings, const DicomPlace& place,
               const FileTime& content, const std::string& folder, Warnings& warnings) {
  const LocalStamp stamp = localStamp(content);
  out.put(DCM_ImageType, "DERIVED\\SECONDARY");
  out.put(DCM_StudyDate, "");
  out.put(DCM_ContentDate, stamp.date);
  out.put(DCM_StudyTime, "");
  out.put(DCM_ContentTime, stamp.time);
  out.put(DCM_TimezoneOffsetFromUTC, stamp.offset);
  out.put(DCM_AccessionNumber, "");
  out.put(DCM_Modality, settings.modality);
  out.put(DCM_ConversionType, "WSD");
  out.put(DCM_ReferringPhysicianName, "");
  out.put(DCM_Laterality, "");  // unknown: the images carry no body part
  out.put(DCM_SeriesDescription, dicomValue(lastComponent(folder), kLongString));
  out.put(DCM_PatientName, settings.patient_name);
  out.put(DCM_PatientID, settings.patient_id);
  out.put(DCM_PatientBirthDate, "");
  out.put(DCM_PatientSex, "");
  out.put(DCM_SecondaryCaptureDeviceManufacturer, "yomitas");
  out.put(DCM_SecondaryCaptureDeviceManufacturerModelName, "yomitas export");
  out.put(DCM_SecondaryCaptureDeviceSoftwareVersions, YOMITAS_VERSION);
  out.put(DCM_StudyInstanceUID, place.study_uid);
  out.put(DCM_SeriesInstanceUID, place.series_uid);
  out.put(DCM_StudyID, "");
  out.put(DCM_SeriesNumber, "");
  out.put(DCM_InstanceNumber, std::to_string(place.instance_number));
  out.put(DCM_PatientOrientation, "");
  out.put(DCM_BurnedInAnnotation, "NO");
  out.put(DCM_SamplesPerPixel, Uint16{1});
  out.put(DCM_PhotometricInterpretation, "MONOCHROME2");
  out.put(DCM_Rows, kSide);
  out.put(DCM_Columns, kSide);
  const std::string spacing = decimalString(settings.pixel_spacing_mm);
  out.put(DCM_PixelSpacing, spacing + "\\" + spacing);
  out.put(DCM_BitsAllocated, Uint16{8});
  out.put(DCM_BitsStored, Uint16{8});
  out.put(DCM_HighBit, Uint16{7});
  out.put(DCM_PixelRepresentation, Uint16{0});
  out.put(DCM_LossyImageCompression, "00");
  // The nominal window for viewers that use Window Center and Width, and the program's exact
  // display for those that apply the VOI LUT.
  if (const auto window = dicomWindow(settings.level, settings.width)) {
    out.put(DCM_WindowCenter, decimalString(window->center));
    out.put(DCM_WindowWidth, decimalString(window->width));
  } else {
    warnings.push_back("width " + std::to_string(settings.width) +
                       " has no linear DICOM window: Window Center and Width are left out, and "
                       "only the VOI LUT gives the program's display");
  }
  out.putVoiLut(displayVoiLut(settings.level, settings.width));
}

// The joined values of a per-frame vector, or nothing when they would not fit its 16-bit length.
std::optional<std::string> frameVector(std::span<const SourceImage> frames,
                                       const std::function<std::string(std::size_t)>& value) {
  std::string joined;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    joined += (k == 0 ? "" : "\\") + value(k);
    if (joined.size() > kLongestShortValue) {
      return std::nullopt;
    }
  }
  return joined;
}

// What tells the frames apart: each frame's DOS name in Frame Label Vector while the names fit
// its length, else its number in Page Number Vector while the numbers fit, else Frame Time, which
// holds one value however many frames there are. One frame needs none of them.
void putFrameIncrement(DatasetBuilder& out, std::span<const SourceImage> frames) {
  if (frames.size() < 2) {
    return;
  }
  const auto labels = frameVector(
      frames, [&](std::size_t k) { return dicomValue(frames[k].dos_name, kShortString); });
  if (labels) {
    out.putTag(DCM_FrameIncrementPointer, DCM_FrameLabelVector);
    out.put(DCM_FrameLabelVector, *labels);
    return;
  }
  const auto pages = frameVector(frames, [](std::size_t k) { return std::to_string(k + 1); });
  if (pages) {
    out.putTag(DCM_FrameIncrementPointer, DCM_PageNumberVector);
    out.put(DCM_PageNumberVector, *pages);
    return;
  }
  out.putTag(DCM_FrameIncrementPointer, DCM_FrameTime);
  out.put(DCM_FrameTime, "0");
}

// The whole file, meta header first, gathered from DCMTK's buffer stream as it fills.
std::vector<uint8_t> serialise(DcmFileFormat& file) {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> buffer(std::size_t{256} * 1024);
  DcmOutputBufferStream stream(buffer.data(), static_cast<offile_off_t>(buffer.size()));
  const auto collect = [&] {
    void* data = nullptr;
    offile_off_t length = 0;
    stream.flushBuffer(data, length);
    const auto* first = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), first, first + length);
  };
  file.transferInit();
  OFCondition status =
      file.write(stream, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr, EGL_recalcGL);
  while (status == EC_StreamNotifyClient) {
    collect();
    status =
        file.write(stream, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr, EGL_recalcGL);
  }
  file.transferEnd();
  if (status.bad()) {
    throw ExportError(std::string("DCMTK could not encode the file: ") + status.text());
  }
  stream.flush();
  collect();
  return bytes;
}

std::vector<uint8_t> finish(DcmFileFormat& file, DatasetBuilder& out) {
  if (!out.ascii()) {
    out.put(DCM_SpecificCharacterSet, "ISO_IR 192");
  }
  return serialise(file);
}

}  // namespace

std::vector<uint8_t> encodeDicomImage(const SourceImage& image, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings) {
  checkSettings(settings);
  DcmFileFormat file;
  DatasetBuilder out(*file.getDataset());
  out.put(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
  out.put(DCM_SOPInstanceUID, instanceUid(image));
  putCommon(out, settings, place, image.modified, image.folder, warnings);
  out.put(DCM_ImageComments, image.path);
  out.putPixels(image.samples);
  return finish(file, out);
}

std::vector<uint8_t> encodeDicomStack(std::span<const SourceImage> frames,
                                      const std::string& folder, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings) {
  if (frames.empty() || frames.size() > kDicomFrameLimit) {
    throw ExportError("a DICOM stack holds 1 to " + std::to_string(kDicomFrameLimit) +
                      " frames, not " + std::to_string(frames.size()) + ": " + folder);
  }
  checkSettings(settings);
  DcmFileFormat file;
  DatasetBuilder out(*file.getDataset());
  out.put(DCM_SOPClassUID, UID_MultiframeGrayscaleByteSecondaryCaptureImageStorage);
  out.put(DCM_SOPInstanceUID, stackInstanceUid(folder, frames));
  // The stack's content changed last when its newest frame did.
  const auto newest = std::max_element(
      frames.begin(), frames.end(),
      [](const auto& a, const auto& b) { return a.modified.seconds < b.modified.seconds; });
  putCommon(out, settings, place, newest->modified, folder, warnings);
  out.put(DCM_NumberOfFrames, std::to_string(frames.size()));
  putFrameIncrement(out, frames);
  out.put(DCM_PresentationLUTShape, "IDENTITY");
  out.put(DCM_RescaleIntercept, "0");
  out.put(DCM_RescaleSlope, "1");
  out.put(DCM_RescaleType, "US");
  out.put(DCM_ImageComments, folder);
  std::vector<uint8_t> pixels;
  pixels.reserve(frames.size() * viewer::kImageBytes);
  for (const SourceImage& frame : frames) {
    pixels.insert(pixels.end(), frame.samples.begin(), frame.samples.end());
  }
  out.putPixels(pixels);
  return finish(file, out);
}

}  // namespace yomitas::exporting
