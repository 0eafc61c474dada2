#include "host/export/formats/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <string_view>

#include "host/export/formats/dicom_text.h"
#include "host/export/formats/display_window.h"
#include "host/export/formats/export_error.h"
#include "host/export/formats/local_time.h"
#include "host/export/formats/name_uid.h"
#include "host/export/formats/source_text.h"
#include "host/support/shift_jis.h"

namespace yomitas::exporting {
namespace {

// The longest LO, PN (per component group) and SH values.
constexpr std::size_t kLongString = 64;
constexpr std::size_t kShortString = 16;
constexpr Uint16 kSide = static_cast<Uint16>(viewer::kImageSide);

// The representations whose text is one value, in which '\' is no separator.
bool singleValued(DcmEVR vr) {
  return vr == EVR_LT || vr == EVR_ST || vr == EVR_UT || vr == EVR_UR;
}

// Puts the attributes in a data set. Each text is UTF-8 and each of its values at most as many
// bytes as its value representation takes (DCMTK's lengths, counted in bytes): a longer value,
// made from a file or folder name, is cut where a character begins and the cut is warned of.
// The values the user gives were held to the same lengths on the command line.
class DatasetBuilder {
 public:
  DatasetBuilder(DcmDataset& dataset, Warnings& warnings)
      : dataset_(dataset), warnings_(warnings) {}

  void put(const DcmTagKey& tag, std::string_view value) {
    std::size_t bad_at = 0;
    if (!host::decodeUtf8(value, bad_at)) {
      throw ExportError("not UTF-8 text for " + tagText(tag) + " (at byte " +
                        std::to_string(bad_at) + ")");
    }
    const std::string fitted = fittedValue(tag, value);
    check(dataset_.putAndInsertOFStringArray(tag, OFString(fitted.data(), fitted.size())), tag);
    ascii_ = ascii_ && isAscii(fitted);
  }
  void put(const DcmTagKey& tag, Uint16 value) {
    check(dataset_.putAndInsertUint16(tag, value), tag);
  }
  void putTag(const DcmTagKey& tag, const DcmTagKey& value) {
    check(dataset_.putAndInsertTagKey(tag, value), tag);
  }
  void putPixels(std::span<const uint8_t> pixels) {
    check(dataset_.putAndInsertUint8Array(DCM_PixelData, pixels.data(),
                                          static_cast<unsigned long>(pixels.size())),
          DCM_PixelData);
  }
  // Whether every text put so far is ASCII, so that no character set need be named.
  bool ascii() const { return ascii_; }

 private:
  static std::string tagText(const DcmTagKey& tag) {
    // OFString is std::string only in some builds of DCMTK, so it goes through its bytes.
    return tag.toString().c_str();  // NOLINT(readability-redundant-string-cstr)
  }

  static void check(const OFCondition& status, const DcmTagKey& tag) {
    if (status.bad()) {
      throw ExportError("DICOM refused " + tagText(tag) + ": " + status.text());
    }
  }

  std::string fittedValue(const DcmTagKey& tag, std::string_view value) {
    DcmTag named(tag);
    const DcmVR vr = named.getVR();
    if (!vr.isaString()) {
      return std::string(value);
    }
    const std::size_t limit = vr.getMaxValueLength();
    std::string fitted = valuesWithin(value, limit, !singleValued(vr.getEVR()));
    if (fitted.size() != value.size()) {
      warnings_.push_back("DICOM's " + std::string(named.getTagName()) + " holds at most " +
                          std::to_string(limit) + " bytes a value (" + vr.getVRName() +
                          "): cut to " + fitted);
    }
    return fitted;
  }

  DcmDataset& dataset_;
  Warnings& warnings_;
  bool ascii_ = true;
};

void checkSettings(const ExportSettings& settings) {
  if (!isCodeString(settings.modality)) {
    throw ExportError("a modality is 1 to 16 capital letters, digits, blanks or '_': " +
                      settings.modality);
  }
  for (const std::string* text : {&settings.patient_name, &settings.patient_id}) {
    if (text->size() > kLongString || text->find('\\') != std::string::npos) {
      throw ExportError("a patient's name or ID holds at most 64 bytes and no '\\': " + *text);
    }
  }
  if (settings.pixel_spacing_mm && !(*settings.pixel_spacing_mm > 0)) {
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
  // Pixel Spacing is optional in a Secondary Capture: without a spacing given none is claimed.
  if (settings.pixel_spacing_mm) {
    const std::string spacing = decimalString(*settings.pixel_spacing_mm);
    out.put(DCM_PixelSpacing, spacing + "\\" + spacing);
  }
  out.put(DCM_BitsAllocated, Uint16{8});
  out.put(DCM_BitsStored, Uint16{8});
  out.put(DCM_HighBit, Uint16{7});
  out.put(DCM_PixelRepresentation, Uint16{0});
  out.put(DCM_LossyImageCompression, "00");
  if (const auto window = dicomWindow(settings.level, settings.width)) {
    out.put(DCM_WindowCenter, decimalString(window->center));
    out.put(DCM_WindowWidth, decimalString(window->width));
  } else {
    warnings.push_back("width " + std::to_string(settings.width) +
                       " has no DICOM window: the window is left out");
  }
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
  DatasetBuilder out(*file.getDataset(), warnings);
  out.put(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
  out.put(DCM_SOPInstanceUID, instanceUid(image));
  putCommon(out, settings, place, image.modified, image.folder_text, warnings);
  out.put(DCM_ImageComments, imageDescription(image, settings));
  out.putPixels(image.samples);
  return finish(file, out);
}

std::vector<uint8_t> encodeDicomStack(std::span<const SourceImage> frames,
                                      const std::string& folder, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings) {
  if (frames.empty()) {
    throw ExportError("a stack needs at least one image: " + folder);
  }
  checkSettings(settings);
  DcmFileFormat file;
  DatasetBuilder out(*file.getDataset(), warnings);
  out.put(DCM_SOPClassUID, UID_MultiframeGrayscaleByteSecondaryCaptureImageStorage);
  out.put(DCM_SOPInstanceUID, stackInstanceUid(folder, frames));
  // The stack's content changed last when its newest frame did.
  const auto newest = std::max_element(
      frames.begin(), frames.end(),
      [](const auto& a, const auto& b) { return a.modified.seconds < b.modified.seconds; });
  putCommon(out, settings, place, newest->modified, frames.front().folder_text, warnings);
  std::string labels;
  std::vector<uint8_t> pixels;
  pixels.reserve(frames.size() * viewer::kImageBytes);
  for (const SourceImage& frame : frames) {
    labels += (labels.empty() ? "" : "\\") + dicomValue(frame.dos_name, kShortString);
    pixels.insert(pixels.end(), frame.samples.begin(), frame.samples.end());
  }
  out.put(DCM_NumberOfFrames, std::to_string(frames.size()));
  out.putTag(DCM_FrameIncrementPointer, DCM_FrameLabelVector);
  out.put(DCM_FrameLabelVector, labels);
  out.put(DCM_PresentationLUTShape, "IDENTITY");
  out.put(DCM_RescaleIntercept, "0");
  out.put(DCM_RescaleSlope, "1");
  out.put(DCM_RescaleType, "US");
  out.put(DCM_ImageComments, stackDescription(frames, settings));
  out.putPixels(pixels);
  return finish(file, out);
}

}  // namespace yomitas::exporting
