#include "host/export/formats/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrus.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "host/export/formats/dicom_identity.h"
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

// The representations whose text is one value, in which '\' is no separator.
bool singleValued(DcmEVR vr) {
  return vr == EVR_LT || vr == EVR_ST || vr == EVR_UT || vr == EVR_UR;
}

// The dataset, and the name of the instance it makes: every attribute put enters the name, tag
// and value, so that the SOP Instance UID, put last, changes with anything the file says. Each
// text is UTF-8 and each of its values at most as many bytes as its value representation takes
// (DCMTK's lengths, counted in bytes): a longer value, made from a file or folder name, is cut
// where a character begins and the cut is warned of. The values the user gives were held to the
// same lengths on the command line.
class DatasetBuilder {
 public:
  DatasetBuilder(DcmDataset& dataset, Warnings& warnings)
      : dataset_(dataset), warnings_(warnings) {}

  void put(const DcmTagKey& tag, std::string_view value) { name(tag).add(putNote(tag, value)); }
  void put(const DcmTagKey& tag, Uint16 value) {
    check(dataset_.putAndInsertUint16(tag, value), tag);
    name(tag).add(std::to_string(value));
  }
  void putTag(const DcmTagKey& tag, const DcmTagKey& value) {
    check(dataset_.putAndInsertTagKey(tag, value), tag);
    name(tag).add(tagText(value));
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
    name(DCM_VOILUTSequence).add(lut.explanation).add(std::span<const uint8_t>(lut.greys));
  }
  // Names the stack's Pixel Data as putPixels would, from its frames one at a time; the pixels
  // themselves are written after the dataset (writePixelData).
  void namePixels(std::size_t count, FrameSamples& samples) {
    UidName& name = this->name(DCM_PixelData);
    name.beginPiece(count * viewer::kImageBytes);
    for (std::size_t k = 0; k < count; ++k) {
      name.addToPiece(samples.samples(k));
    }
  }
  void putPixels(std::span<const uint8_t> pixels) {
    check(dataset_.putAndInsertUint8Array(DCM_PixelData, pixels.data(),
                                          static_cast<unsigned long>(pixels.size())),
          DCM_PixelData);
    name(DCM_PixelData).add(pixels);
  }
  // A text as put, fitted to its length. Put alone it says where the file came from on the host,
  // not what it is: it stays out of the instance's name, so that a tree copied elsewhere keeps
  // its UIDs.
  std::string putNote(const DcmTagKey& tag, std::string_view value) {
    std::size_t bad_at = 0;
    if (!host::decodeUtf8(value, bad_at)) {
      throw ExportError("not UTF-8 text for " + tagText(tag) + " (at byte " +
                        std::to_string(bad_at) + ")");
    }
    std::string fitted = fittedValue(tag, value);
    check(dataset_.putAndInsertOFStringArray(tag, OFString(fitted.data(), fitted.size())), tag);
    ascii_ = ascii_ && isAscii(fitted);
    return fitted;
  }
  // The character set the texts need, then the instance's UID from all that was put.
  void finish() {
    if (!ascii_) {
      put(DCM_SpecificCharacterSet, "ISO_IR 192");
    }
    putNote(DCM_SOPInstanceUID, name_.uid());
  }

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

  static void putWords(DcmItem& item, const DcmTagKey& tag, std::span<const Uint16> words) {
    auto element = std::make_unique<DcmUnsignedShort>(DcmTag(tag, EVR_US));
    check(element->putUint16Array(words.data(), static_cast<unsigned long>(words.size())), tag);
    check(item.insert(element.get(), true), tag);
    static_cast<void>(element.release());  // the item owns it now
  }

  UidName& name(const DcmTagKey& tag) { return name_.add(tagText(tag)); }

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
  UidName name_{"instance"};
  bool ascii_ = true;
};

// A patient's or study's text: at most limit bytes of UTF-8, no '\'.
void checkText(const std::string& text, std::size_t limit) {
  if (text.size() > limit || text.find('\\') != std::string::npos) {
    throw ExportError("a patient's or study's text holds at most " + std::to_string(limit) +
                      " bytes and no '\\': " + text);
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
  if (settings.pixel_spacing_mm && !(*settings.pixel_spacing_mm > 0)) {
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

// Pixel Data, the dataset's last element, as DCMTK writes it in Explicit VR Little Endian: its
// tag, OB, two bytes of zeros and the 32-bit length, then the frames one after another.
void writePixelData(int fd, std::size_t count, FrameSamples& samples) {
  const uint64_t length = uint64_t{count} * viewer::kImageBytes;
  std::array<uint8_t, 12> head = {0xE0, 0x7F, 0x10, 0x00, 'O', 'B', 0, 0};
  for (std::size_t k = 0; k < 4; ++k) {
    head[8 + k] = static_cast<uint8_t>((length >> (8 * k)) & 0xFF);
  }
  writeAllTo(fd, head);
  for (std::size_t k = 0; k < count; ++k) {
    writeAllTo(fd, samples.samples(k));
  }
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
  DatasetBuilder out(*file.getDataset(), warnings);
  out.put(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
  putCommon(out, settings, place, image.modified, warnings);
  // With --source-paths the host path, which stays out of the instance's name (see putNote).
  out.putNote(DCM_ImageComments, imageDescription(image, settings));
  out.putPixels(image.samples);
  return finish(file, out);
}

void writeDicomStack(std::span<const SourceImage> frames, FrameSamples& samples,
                     const std::string& folder, const ExportSettings& settings,
                     const DicomPlace& place, Warnings& warnings, int fd) {
  if (frames.empty() || frames.size() > kDicomFrameLimit) {
    throw ExportError("a DICOM stack holds 1 to " + std::to_string(kDicomFrameLimit) +
                      " frames, not " + std::to_string(frames.size()) + ": " + folder);
  }
  checkSettings(settings, place.record);
  DcmFileFormat file;
  DatasetBuilder out(*file.getDataset(), warnings);
  out.put(DCM_SOPClassUID, UID_MultiframeGrayscaleByteSecondaryCaptureImageStorage);
  // The stack's content changed last when its newest frame did.
  const auto newest = std::max_element(
      frames.begin(), frames.end(),
      [](const auto& a, const auto& b) { return a.modified.seconds < b.modified.seconds; });
  putCommon(out, settings, place, newest->modified, warnings);
  out.put(DCM_NumberOfFrames, std::to_string(frames.size()));
  putFrameIncrement(out, frames);
  out.put(DCM_PresentationLUTShape, "IDENTITY");
  out.put(DCM_RescaleIntercept, "0");
  out.put(DCM_RescaleSlope, "1");
  out.put(DCM_RescaleType, "US");
  out.putNote(DCM_ImageComments, stackDescription(frames, settings));
  out.namePixels(frames.size(), samples);
  writeAllTo(fd, finish(file, out));
  writePixelData(fd, frames.size(), samples);
}

std::vector<uint8_t> encodeDicomStack(std::span<const SourceImage> frames,
                                      const std::string& folder, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings) {
  HeldSamples held(frames);
  return bytesWrittenBy(
      [&](int fd) { writeDicomStack(frames, held, folder, settings, place, warnings, fd); });
}

void loadDicomDictionary() {
  if (!dcmDataDict.isDictionaryLoaded()) {
    throw ExportError("DCMTK's data dictionary could not be loaded (DCMDICTPATH: " +
                      std::string(std::getenv("DCMDICTPATH") != nullptr ? std::getenv("DCMDICTPATH")
                                                                        : "not set") +
                      ")");
  }
}

}  // namespace yomitas::exporting
