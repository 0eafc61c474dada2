#include "host/export/formats/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <algorithm>
#include <string_view>

#include "host/export/formats/dicom_identity.h"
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

// The dataset, and the name of the instance it makes: every attribute put enters the name, tag
// and value, so that the SOP Instance UID, put last, changes with anything the file says.
class DatasetBuilder {
 public:
  explicit DatasetBuilder(DcmDataset& dataset) : dataset_(dataset) {}

  void put(const DcmTagKey& tag, std::string_view value) {
    putNote(tag, value);
    name(tag).add(value);
  }
  void put(const DcmTagKey& tag, Uint16 value) {
    check(dataset_.putAndInsertUint16(tag, value), tag);
    name(tag).add(std::to_string(value));
  }
  void putTag(const DcmTagKey& tag, const DcmTagKey& value) {
    check(dataset_.putAndInsertTagKey(tag, value), tag);
    name(tag).add(
        std::string(value.toString().c_str()));  // NOLINT(readability-redundant-string-cstr)
  }
  void putPixels(std::span<const uint8_t> pixels) {
    check(dataset_.putAndInsertUint8Array(DCM_PixelData, pixels.data(),
                                          static_cast<unsigned long>(pixels.size())),
          DCM_PixelData);
    name(DCM_PixelData).add(pixels);
  }
  // A text that says where the file came from on the host, not what it is: it stays out of the
  // instance's name, so that a tree copied elsewhere keeps its UIDs.
  void putNote(const DcmTagKey& tag, std::string_view value) {
    check(dataset_.putAndInsertOFStringArray(tag, OFString(value.data(), value.size())), tag);
    ascii_ = ascii_ && isAscii(value);
  }
  // The character set the texts need, then the instance's UID from all that was put.
  void finish() {
    if (!ascii_) {
      put(DCM_SpecificCharacterSet, "ISO_IR 192");
    }
    putNote(DCM_SOPInstanceUID, name_.uid());
  }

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

  UidName& name(const DcmTagKey& tag) {
    return name_.add(
        std::string(tag.toString().c_str()));  // NOLINT(readability-redundant-string-cstr)
  }

  DcmDataset& dataset_;
  UidName name_{"instance"};
  bool ascii_ = true;
};

void checkText(const std::string& text, std::size_t limit) {
  if (characterCount(text) > limit || text.find('\\') != std::string::npos) {
    throw ExportError("a patient's or study's text holds at most " + std::to_string(limit) +
                      " characters and no '\\': " + text);
  }
}

void checkSettings(const ExportSettings& settings, const StudyRecord& record) {
  if (!isCodeString(settings.modality)) {
    throw ExportError("a modality is 1 to 16 capital letters, digits, blanks or '_': " +
                      settings.modality);
  }
  for (const std::string* text : {&record.patient_name, &record.patient_id,
                                  &record.study_description, &record.referring_physician}) {
    checkText(*text, kLongString);
  }
  checkText(record.accession_number, kShortString);
  if (!(settings.pixel_spacing_mm > 0)) {
    throw ExportError("a pixel spacing is a positive number of millimetres");
  }
}

// The modules every instance has: patient, study, series, equipment, the image and its pixels'
// description. content is the time the instance's content was last changed.
void putCommon(DatasetBuilder& out, const ExportSettings& settings, const DicomPlace& place,
               const FileTime& content, Warnings& warnings) {
  const StudyRecord& record = place.record;
  const LocalStamp stamp = localStamp(content);
  out.put(DCM_ImageType, "DERIVED\\SECONDARY");
  out.put(DCM_StudyDate, record.study_date);
  out.put(DCM_ContentDate, stamp.date);
  out.put(DCM_StudyTime, record.study_time);
  out.put(DCM_ContentTime, stamp.time);
  out.put(DCM_TimezoneOffsetFromUTC, stamp.offset);
  out.put(DCM_AccessionNumber, record.accession_number);
  out.put(DCM_Modality, settings.modality);
  out.put(DCM_ConversionType, "WSD");
  out.put(DCM_ReferringPhysicianName, record.referring_physician);
  out.put(DCM_StudyDescription, record.study_description);
  out.put(DCM_Laterality, "");  // unknown: the images carry no body part
  // Neutral: a folder's name is often its patient's.
  out.put(DCM_SeriesDescription, "series " + std::to_string(place.series_number));
  out.put(DCM_PatientName, record.patient_name);
  out.put(DCM_PatientID, record.patient_id);
  out.put(DCM_PatientBirthDate, record.birth_date);
  out.put(DCM_PatientSex, record.sex);
  out.put(DCM_SecondaryCaptureDeviceManufacturer, "yomitas");
  out.put(DCM_SecondaryCaptureDeviceManufacturerModelName, "yomitas export");
  out.put(DCM_SecondaryCaptureDeviceSoftwareVersions, YOMITAS_VERSION);
  out.put(DCM_StudyInstanceUID, place.study_uid);
  out.put(DCM_SeriesInstanceUID, place.series_uid);
  out.put(DCM_StudyID, place.study_id);
  out.put(DCM_SeriesNumber, std::to_string(place.series_number));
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
  if (const auto window = dicomWindow(settings.level, settings.width)) {
    out.put(DCM_WindowCenter, decimalString(window->center));
    out.put(DCM_WindowWidth, decimalString(window->width));
  } else {
    warnings.push_back("width " + std::to_string(settings.width) +
                       " has no DICOM window: the window is left out");
  }
}

// The whole file, gathered from DCMTK's buffer stream as it fills: the meta group (with the
// preamble) as it stands, then the dataset. They are written one after the other rather than as
// DCMTK's file format, which would put its own name back into the meta group.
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
  const auto writeAll = [&](DcmObject& part, const auto& write) {
    part.transferInit();
    OFCondition status = write();
    while (status == EC_StreamNotifyClient) {
      collect();
      status = write();
    }
    part.transferEnd();
    if (status.bad()) {
      throw ExportError(std::string("DCMTK could not encode the file: ") + status.text());
    }
  };
  DcmMetaInfo& meta = *file.getMetaInfo();
  DcmDataset& dataset = *file.getDataset();
  writeAll(meta, [&] {
    return meta.write(stream, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr);
  });
  writeAll(dataset, [&] {
    return dataset.write(stream, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr,
                         EGL_recalcGL);
  });
  stream.flush();
  collect();
  return bytes;
}

// The meta group names this program as the file's maker, whichever DCMTK wrote it.
std::vector<uint8_t> finish(DcmFileFormat& file, DatasetBuilder& out) {
  out.finish();
  if (file.validateMetaInfo(EXS_LittleEndianExplicit).bad()) {
    throw ExportError("DCMTK could not make the file's meta group");
  }
  DcmMetaInfo& meta = *file.getMetaInfo();
  for (const auto& [tag, value] :
       {std::pair(DCM_ImplementationClassUID, implementationClassUid()),
        std::pair(DCM_ImplementationVersionName, implementationVersionName())}) {
    if (meta.putAndInsertString(tag, value.c_str()).bad()) {
      throw ExportError("DICOM refused the meta group's " + value);
    }
  }
  if (meta.computeGroupLengthAndPadding(EGL_recalcGL, EPD_noChange, EXS_LittleEndianExplicit)
          .bad()) {
    throw ExportError("DCMTK could not measure the file's meta group");
  }
  return serialise(file);
}

}  // namespace

std::vector<uint8_t> encodeDicomImage(const SourceImage& image, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings) {
  checkSettings(settings, place.record);
  DcmFileFormat file;
  DatasetBuilder out(*file.getDataset());
  out.put(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
  putCommon(out, settings, place, image.modified, warnings);
  out.putNote(DCM_ImageComments, image.path);
  out.putPixels(image.samples);
  return finish(file, out);
}

std::vector<uint8_t> encodeDicomStack(std::span<const SourceImage> frames,
                                      const std::string& folder, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings) {
  if (frames.empty()) {
    throw ExportError("a stack needs at least one image: " + folder);
  }
  checkSettings(settings, place.record);
  DcmFileFormat file;
  DatasetBuilder out(*file.getDataset());
  out.put(DCM_SOPClassUID, UID_MultiframeGrayscaleByteSecondaryCaptureImageStorage);
  // The stack's content changed last when its newest frame did.
  const auto newest = std::max_element(
      frames.begin(), frames.end(),
      [](const auto& a, const auto& b) { return a.modified.seconds < b.modified.seconds; });
  putCommon(out, settings, place, newest->modified, warnings);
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
  out.putNote(DCM_ImageComments, folder);
  out.putPixels(pixels);
  return finish(file, out);
}

}  // namespace yomitas::exporting
