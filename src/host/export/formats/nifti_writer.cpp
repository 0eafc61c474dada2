#include "host/export/formats/nifti_writer.h"

#include <nifti1_io.h>
#include <nifti2.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "host/export/formats/display_window.h"
#include "host/export/formats/export_error.h"
#include "host/support/deflate.h"

namespace yomitas::exporting {
namespace {

// A single-file NIfTI-1 puts its data after the 348-byte header and 4 bytes saying that no
// extension follows.
constexpr int kDataOffset = 352;
// NIfTI-2's header is 540 bytes, and the same 4 bytes follow it.
constexpr int kDataOffset2 = 544;
constexpr int kSide = static_cast<int>(viewer::kImageSide);

struct ImageFree {
  void operator()(nifti_image* image) const { nifti_image_free(image); }
};

// The distance between frames. The images carry none, and the DICOM file of a stack says none,
// so dcm2niix takes 1 mm for it; the same here gives the same affine.
constexpr float kFrameStepMm = 1;

// (i, j, k) to millimetres, laid out as dcm2niix lays out the DICOM file of the same images:
// i to the patient's left and j to the anterior, each voxel spacing wide, k a frame, with the
// middle of the stack at the origin (where nibabel puts a file that gives no affine of its own,
// as dcm2niix's file of our DICOM gives none).
mat44 voxelToWorld(float spacing, std::size_t frames) {
  const float middle = 0.5F * static_cast<float>(kSide - 1) * spacing;
  mat44 m{};
  m.m[0][0] = -spacing;
  m.m[0][3] = middle;
  m.m[1][1] = spacing;
  m.m[1][3] = -middle;
  m.m[2][2] = kFrameStepMm;
  m.m[2][3] = -0.5F * static_cast<float>(frames - 1) * kFrameStepMm;
  m.m[3][3] = 1;
  return m;
}

void copyText(char* field, std::size_t size, const std::string& text) {
  // Cut at a character's start, so that a UTF-8 sequence is not split.
  std::size_t length = std::min(text.size(), size - 1);
  while (length > 0 && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    --length;
  }
  std::memset(field, 0, size);
  std::copy_n(text.data(), length, field);  // the zeros after it end the field
}

// The header of a file of frames; dimension_frames is what its third dimension says, which for
// a NIfTI-2 stack is 1 here (NIfTI-1's dimensions are 16-bit) and widened after.
nifti_1_header header(std::size_t frames, std::size_t dimension_frames,
                      const std::string& description, const ExportSettings& settings,
                      Warnings& warnings) {
  int dims[8] = {3, kSide, kSide, static_cast<int>(dimension_frames), 1, 1, 1, 1};
  const std::unique_ptr<nifti_image, ImageFree> image(nifti_make_new_nim(dims, DT_UINT8, 0));
  if (!image) {
    throw ExportError("the NIfTI library could not make a header");
  }
  // Without a spacing given the voxels are 1 wide in units the file says it does not know.
  const auto spacing = static_cast<float>(settings.pixel_spacing_mm.value_or(1.0));
  image->dx = image->dy = image->pixdim[1] = image->pixdim[2] = spacing;
  image->dz = image->pixdim[3] = kFrameStepMm;
  image->xyz_units = settings.pixel_spacing_mm ? NIFTI_UNITS_MM : NIFTI_UNITS_UNKNOWN;
  image->time_units = NIFTI_UNITS_UNKNOWN;
  image->nifti_type = NIFTI_FTYPE_NIFTI1_1;
  image->iname_offset = kDataOffset;
  image->scl_slope = 0;  // no scaling: the stored values are the counts
  image->scl_inter = 0;
  image->qform_code = image->sform_code = NIFTI_XFORM_SCANNER_ANAT;
  image->sto_xyz = image->qto_xyz = voxelToWorld(spacing, frames);
  nifti_mat44_to_quatern(image->qto_xyz, &image->quatern_b, &image->quatern_c, &image->quatern_d,
                         &image->qoffset_x, &image->qoffset_y, &image->qoffset_z, nullptr, nullptr,
                         nullptr, &image->qfac);
  if (const auto ramp = windowRamp(settings.level, settings.width)) {
    image->cal_min = static_cast<float>(ramp->low);
    image->cal_max = static_cast<float>(ramp->high);
  } else {
    warnings.push_back("width " + std::to_string(settings.width) +
                       " has no display range: cal_min and cal_max are left 0");
  }
  copyText(image->descrip, sizeof image->descrip, description);
  return nifti_convert_nim2nhdr(image.get());
}

// The NIfTI-2 form of a NIfTI-1 header, for a stack of more slices than NIfTI-1's 16-bit
// dimensions count: the same fields, widened, with frames slices.
nifti_2_header widened(const nifti_1_header& one, std::size_t frames) {
  nifti_2_header two{};
  two.sizeof_hdr = sizeof two;
  static constexpr char kMagic[8] = {'n', '+', '2', '\0', '\r', '\n', '\032', '\n'};
  std::copy_n(kMagic, sizeof kMagic, two.magic);
  two.datatype = one.datatype;
  two.bitpix = one.bitpix;
  std::copy_n(one.dim, 8, two.dim);
  two.dim[3] = static_cast<int64_t>(frames);
  two.intent_p1 = one.intent_p1;
  two.intent_p2 = one.intent_p2;
  two.intent_p3 = one.intent_p3;
  std::copy_n(one.pixdim, 8, two.pixdim);
  two.vox_offset = kDataOffset2;
  two.scl_slope = one.scl_slope;
  two.scl_inter = one.scl_inter;
  two.cal_max = one.cal_max;
  two.cal_min = one.cal_min;
  two.slice_duration = one.slice_duration;
  two.toffset = one.toffset;
  two.slice_start = one.slice_start;
  two.slice_end = one.slice_end;
  std::copy_n(one.descrip, sizeof one.descrip, two.descrip);
  std::copy_n(one.aux_file, sizeof one.aux_file, two.aux_file);
  two.qform_code = one.qform_code;
  two.sform_code = one.sform_code;
  two.quatern_b = one.quatern_b;
  two.quatern_c = one.quatern_c;
  two.quatern_d = one.quatern_d;
  two.qoffset_x = one.qoffset_x;
  two.qoffset_y = one.qoffset_y;
  two.qoffset_z = one.qoffset_z;
  std::copy_n(one.srow_x, 4, two.srow_x);
  std::copy_n(one.srow_y, 4, two.srow_y);
  std::copy_n(one.srow_z, 4, two.srow_z);
  two.slice_code = static_cast<unsigned char>(one.slice_code);
  two.xyzt_units = static_cast<unsigned char>(one.xyzt_units);
  two.intent_code = one.intent_code;
  std::copy_n(one.intent_name, sizeof one.intent_name, two.intent_name);
  two.dim_info = one.dim_info;
  return two;
}

}  // namespace

void writeNifti(std::span<const SourceImage> frames, FrameSamples& samples,
                const std::string& description, const ExportSettings& settings, Warnings& warnings,
                int fd, std::size_t nifti1_frame_limit, std::size_t held_frame_limit) {
  if (frames.empty()) {
    throw ExportError("a NIfTI file needs at least one image: " + description);
  }
  if (settings.pixel_spacing_mm && !(*settings.pixel_spacing_mm > 0)) {
    throw ExportError("a pixel spacing is a positive number of millimetres");
  }
  const bool two = frames.size() > nifti1_frame_limit;
  const nifti_1_header head =
      header(frames.size(), two ? 1 : frames.size(), description, settings, warnings);
  static_assert(sizeof head == 348 && sizeof(nifti_2_header) == 540);
  std::vector<uint8_t> start;
  if (two) {
    const nifti_2_header wide = widened(head, frames.size());
    start.resize(kDataOffset2, 0);
    std::memcpy(start.data(), &wide, sizeof wide);
  } else {
    start.resize(kDataOffset, 0);
    std::memcpy(start.data(), &head, sizeof head);
  }
  // Each frame's rows from the last to the first: j runs up the image, as in dcm2niix's files.
  const auto appendFrame = [&](std::size_t k, std::vector<uint8_t>& plain) {
    const std::span<const uint8_t, viewer::kImageBytes> frame = samples.samples(k);
    for (std::size_t row = viewer::kImageSide; row-- > 0;) {
      const auto first = frame.begin() + static_cast<std::ptrdiff_t>(row * viewer::kImageSide);
      plain.insert(plain.end(), first, first + static_cast<std::ptrdiff_t>(viewer::kImageSide));
    }
  };
  if (frames.size() <= held_frame_limit) {
    std::vector<uint8_t> plain = std::move(start);
    plain.reserve(plain.size() + frames.size() * viewer::kImageBytes);
    for (std::size_t k = 0; k < frames.size(); ++k) {
      appendFrame(k, plain);
    }
    writeAllTo(fd, host::gzipMember(plain));
    return;
  }
  host::GzipStream gzip(start.size() + uint64_t{frames.size()} * viewer::kImageBytes,
                        [fd](std::span<const uint8_t> packed) { writeAllTo(fd, packed); });
  gzip.add(start);
  std::vector<uint8_t> plain;
  plain.reserve(viewer::kImageBytes);
  for (std::size_t k = 0; k < frames.size(); ++k) {
    plain.clear();
    appendFrame(k, plain);
    gzip.add(plain);
  }
  gzip.finish();
}

std::vector<uint8_t> encodeNifti(std::span<const SourceImage> frames,
                                 const std::string& description, const ExportSettings& settings,
                                 Warnings& warnings, std::size_t nifti1_frame_limit) {
  HeldSamples held(frames);
  return bytesWrittenBy([&](int fd) {
    writeNifti(frames, held, description, settings, warnings, fd, nifti1_frame_limit,
               kNiftiHeldFrames);
  });
}

}  // namespace yomitas::exporting
