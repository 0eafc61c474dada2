#include "host/export/formats/nifti_writer.h"

#include <nifti1_io.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/export/formats/display_window.h"
#include "host/export/formats/export_error.h"

namespace yomitas::exporting {
namespace {

// A single-file NIfTI-1 puts its data after the 348-byte header and 4 bytes saying that no
// extension follows.
constexpr int kDataOffset = 352;
constexpr int kSide = static_cast<int>(viewer::kImageSide);

struct ImageFree {
  void operator()(nifti_image* image) const { nifti_image_free(image); }
};

// (i, j, k) to millimetres: i to the patient's left and j to the posterior, each voxel spacing
// wide, with the middle of the slice at the origin.
mat44 voxelToWorld(float spacing) {
  const float middle = 0.5F * static_cast<float>(kSide - 1) * spacing;
  mat44 m{};
  m.m[0][0] = -spacing;
  m.m[0][3] = middle;
  m.m[1][1] = -spacing;
  m.m[1][3] = middle;
  m.m[2][2] = spacing;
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

nifti_1_header header(std::size_t frames, const std::string& description,
                      const ExportSettings& settings, Warnings& warnings) {
  int dims[8] = {3, kSide, kSide, static_cast<int>(frames), 1, 1, 1, 1};
  const std::unique_ptr<nifti_image, ImageFree> image(nifti_make_new_nim(dims, DT_UINT8, 0));
  if (!image) {
    throw ExportError("the NIfTI library could not make a header");
  }
  // Without a spacing given the voxels are 1 wide in units the file says it does not know.
  const auto spacing = static_cast<float>(settings.pixel_spacing_mm.value_or(1.0));
  image->dx = image->dy = image->dz = spacing;
  image->pixdim[1] = image->pixdim[2] = image->pixdim[3] = spacing;
  image->xyz_units = settings.pixel_spacing_mm ? NIFTI_UNITS_MM : NIFTI_UNITS_UNKNOWN;
  image->time_units = NIFTI_UNITS_UNKNOWN;
  image->nifti_type = NIFTI_FTYPE_NIFTI1_1;
  image->iname_offset = kDataOffset;
  image->scl_slope = 0;  // no scaling: the stored values are the counts
  image->scl_inter = 0;
  image->qform_code = image->sform_code = NIFTI_XFORM_SCANNER_ANAT;
  image->sto_xyz = image->qto_xyz = voxelToWorld(spacing);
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

// gzip's framing around one deflate stream. zlib leaves the header's time 0, so the bytes do not
// depend on when they were made.
std::vector<uint8_t> gzip(std::span<const uint8_t> plain) {
  z_stream stream{};
  constexpr int kGzipWindow = 15 + 16;
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw ExportError("zlib could not start compressing");
  }
  std::vector<uint8_t> packed(deflateBound(&stream, static_cast<uLong>(plain.size())) + 32);
  stream.next_in = const_cast<Bytef*>(plain.data());  // zlib's type; it only reads them
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) {
    throw ExportError("zlib could not compress the NIfTI file");
  }
  return packed;
}

}  // namespace

std::vector<uint8_t> encodeNifti(std::span<const SourceImage> frames,
                                 const std::string& description, const ExportSettings& settings,
                                 Warnings& warnings) {
  if (frames.empty()) {
    throw ExportError("a NIfTI file needs at least one image: " + description);
  }
  if (settings.pixel_spacing_mm && !(*settings.pixel_spacing_mm > 0)) {
    throw ExportError("a pixel spacing is a positive number of millimetres");
  }
  const nifti_1_header head = header(frames.size(), description, settings, warnings);
  std::vector<uint8_t> plain(kDataOffset, 0);
  static_assert(sizeof head == 348);
  std::memcpy(plain.data(), &head, sizeof head);
  plain.reserve(kDataOffset + frames.size() * viewer::kImageBytes);
  for (const SourceImage& frame : frames) {
    plain.insert(plain.end(), frame.samples.begin(), frame.samples.end());
  }
  return gzip(plain);
}

}  // namespace yomitas::exporting
