/*
 * Writes a stack of images as the pages of one TIFF file, with libtiff laying out the tags and
 * directories while the pixels are compressed here. writeTiff opens libtiff over a set of
 * callbacks that work on the caller's descriptor, then writePage sets a page's tags, writes its
 * single strip and closes its directory, in that order. The callbacks and the error handler share
 * one OpenFile, which keeps the first error reported; check turns it into an ExportError once
 * control is back from libtiff.
 */
#include "host/export/formats/tiff_writer.h"

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/export/formats/export_error.h"
#include "host/export/formats/local_time.h"
#include "host/export/formats/source_text.h"
#include "host/support/deflate.h"

namespace yomitas::exporting {
namespace {

constexpr uint32_t kSide = static_cast<uint32_t>(viewer::kImageSide);

// The file libtiff writes, through its descriptor, and the first error it reported.
struct OpenFile {
  // Borrowed from writeTiff's caller and left open.
  int fd = -1;
  // Filled by writeBytes or keepError, whichever fails first, and empty until then.
  std::string error;
};

OpenFile& fileOf(thandle_t handle) {
  return *static_cast<OpenFile*>(handle);
}

// libtiff reads back what it wrote when it links a new page's directory to the last one.
tsize_t readBytes(thandle_t handle, tdata_t data, tsize_t size) {
  std::size_t done = 0;
  while (done < static_cast<std::size_t>(size)) {
    const ssize_t count = ::read(fileOf(handle).fd, static_cast<char*>(data) + done,
                                 static_cast<std::size_t>(size) - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // At the end of the file or on an error the count returned falls short of size, which tells
    // libtiff that the read failed.
    if (count <= 0) {
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  return static_cast<tsize_t>(done);
}

// An exception must not unwind through libtiff's C code, so the message is stored and -1 returned.
// It is stored before libtiff can report the failed write to keepError, so the system's own reason
// is the one that reaches the user.
tsize_t writeBytes(thandle_t handle, tdata_t data, tsize_t size) {
  OpenFile& file = fileOf(handle);
  try {
    writeAllTo(file.fd,
               std::span(static_cast<const uint8_t*>(data), static_cast<std::size_t>(size)));
  } catch (const ExportError& error) {
    if (file.error.empty()) {
      file.error = error.what();
    }
    return -1;
  }
  return size;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
  const off_t at = ::lseek(fileOf(handle).fd, static_cast<off_t>(offset), whence);
  return at < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(at);
}

// TIFFClose calls this; the descriptor must stay usable for the caller afterwards.
int closeNothing(thandle_t) {
  return 0;
}
toff_t sizeOf(thandle_t handle) {
  struct stat info {};
  return ::fstat(fileOf(handle).fd, &info) == 0 ? static_cast<toff_t>(info.st_size) : 0;
}
// Zero means that the file cannot be mapped, so libtiff reads through readBytes instead.
int mapNothing(thandle_t, tdata_t*, toff_t*) {
  return 0;
}
void unmapNothing(thandle_t, tdata_t, toff_t) {}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

// user is the OpenFile that writeTiff registers with the handler. Later errors are dropped, as
// they are often only consequences of the first, and a message longer than the buffer is cut.
int keepError(TIFF*, void* user, const char* module, const char* format, va_list arguments) {
  auto& file = *static_cast<OpenFile*>(user);
  if (file.error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    file.error = std::string(module != nullptr ? module : "libtiff") + ": " + text;
  }
  return 1;  // handled: libtiff prints nothing itself
}

// TIFFClose may still write, and so call the callbacks: the OpenFile must outlive the TIFF.
struct TiffClose {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

void check(bool ok, const OpenFile& file, const char* step) {
  if (!ok) {
    throw ExportError(std::string("libtiff could not ") + step +
                      (file.error.empty() ? "" : ": " + file.error));
  }
}

// A strip as the deflate codec writes it with the horizontal predictor: in each row the first
// sample, then each sample less the one before it (modulo 256), as one zlib stream. ISA-L
// deflates it several times faster than the codec's own deflater would.
std::vector<uint8_t> deflatedStrip(std::span<const uint8_t, viewer::kImageBytes> samples) {
  std::vector<uint8_t> differences(samples.size());
  for (std::size_t row = 0; row < samples.size(); row += kSide) {
    differences[row] = samples[row];
    // Starting each row afresh lets it be decoded without the row above. Samples 10, 12, 9 become
    // 10, 2, 253, and adding them up modulo 256 gives 10, 12, 9 again.
    for (std::size_t x = row + 1; x < row + kSide; ++x) {
      differences[x] = static_cast<uint8_t>(samples[x] - samples[x - 1]);
    }
  }
  return host::zlibStream(differences);
}

// A page's tags and pixels; no resolution tags without a pixel spacing.
void writePage(TIFF* tiff, const OpenFile& file, const SourceImage& page,
               std::span<const uint8_t, viewer::kImageBytes> samples, std::size_t number,
               std::size_t count, const ExportSettings& settings) {
  const bool several = count > 1;
  const std::string stamp = localStamp(page.modified).tiff;
  const std::string description = asciiEscaped(imageDescription(page, settings));
  const std::string dos_name = asciiEscaped(page.dos_name);
  // The chain stops at the first tag refused. Compression has to come before the predictor,
  // because libtiff knows the predictor tag only once a codec that has one is chosen. With kSide
  // rows per strip, the page is exactly one strip.
  bool ok = TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide) == 1 &&
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide) == 1 &&
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) == 1 &&
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) == 1 &&
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
            TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) == 1 &&
            TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) == 1 &&
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kSide) == 1 &&
            TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description.c_str()) == 1 &&
            TIFFSetField(tiff, TIFFTAG_DOCUMENTNAME, dos_name.c_str()) == 1 &&
            TIFFSetField(tiff, TIFFTAG_DATETIME, stamp.c_str()) == 1 &&
            TIFFSetField(tiff, TIFFTAG_SOFTWARE, "yomitas " YOMITAS_VERSION) == 1;
  if (ok && settings.pixel_spacing_mm) {
    // Ten millimetres to the centimetre: a spacing of 0.5 mm gives 20 pixels per cm.
    const auto pixels_per_cm = static_cast<float>(10.0 / *settings.pixel_spacing_mm);
    ok = TIFFSetField(tiff, TIFFTAG_XRESOLUTION, pixels_per_cm) == 1 &&
         TIFFSetField(tiff, TIFFTAG_YRESOLUTION, pixels_per_cm) == 1 &&
         TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER) == 1;
  }
  if (ok && several) {
    ok = TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) == 1;
  }
  // PageNumber's two values are 16-bit: a longer stack's pages go by their order alone.
  if (ok && several && count <= UINT16_MAX) {
    // number counts from 0, so the pages of a stack of three are 0, 1 and 2, each with the total
    // 3.
    ok = TIFFSetField(tiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(number),
                      static_cast<uint16_t>(count)) == 1;
  }
  check(ok, file, "set a page's tags");
  // One strip of the whole image, compressed here as the tags say.
  const std::vector<uint8_t> strip = deflatedStrip(samples);
  const auto size = static_cast<tmsize_t>(strip.size());
  // The raw call stores the bytes as they are, bypassing the codec, so deflatedStrip must match
  // the compression and predictor tags set above. It returns the number of bytes stored.
  check(TIFFWriteRawStrip(tiff, 0, const_cast<uint8_t*>(strip.data()), size) == size, file,
        "write a page");
  // This also starts an empty directory for the next page, which is why every page sets all its
  // tags again.
  check(TIFFWriteDirectory(tiff) == 1, file, "write a page's directory");
}

// Whether the pages could outgrow a classic TIFF: each at most its samples with deflate's
// framing, its texts and its directory of fixed tags.
bool needsBigTiff(std::span<const SourceImage> pages, const ClassicTiffLimits& classic) {
  // The format is fixed when the file is opened, so the size has to be estimated before any page
  // is compressed. Two pages with paths of 20 bytes and DOS names of 8 count as 16 + 2 * (65,536 +
  // 1,024 + 28) = 133,192 bytes.
  if (pages.size() > classic.pages) {
    return true;
  }
  constexpr uint64_t kMostOfAPage = viewer::kImageBytes + 1024;
  uint64_t bytes = 16;  // the file's header
  for (const SourceImage& page : pages) {
    bytes += kMostOfAPage + page.path.size() + page.dos_name.size();
  }
  return bytes > classic.bytes;
}

}  // namespace

void writeTiff(std::span<const SourceImage> pages, FrameSamples& samples,
               const ExportSettings& settings, int fd, const ClassicTiffLimits& classic) {
  if (pages.empty()) {
    throw ExportError("a TIFF file holds at least one page");
  }
  // Written as a negated comparison so that NaN is refused too; zero would make the resolution a
  // division by zero.
  if (settings.pixel_spacing_mm && !(*settings.pixel_spacing_mm > 0)) {
    throw ExportError("a pixel spacing is a positive number of millimetres");
  }
  // Declared before tiff and so destroyed after it: when a page throws, closing the TIFF can still
  // use file.
  OpenFile file{fd, {}};
  const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepError, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, nullptr);
  // In libtiff's modes, "w8" creates a BigTIFF, with 64-bit offsets, and "w" a classic file.
  const char* mode = needsBigTiff(pages, classic) ? "w8" : "w";
  std::unique_ptr<TIFF, TiffClose> tiff(TIFFClientOpenExt("stack", mode, &file, readBytes,
                                                          writeBytes, seekTo, closeNothing, sizeOf,
                                                          mapNothing, unmapNothing, options.get()));
  check(tiff != nullptr, file, "start a file");
  for (std::size_t number = 0; number < pages.size(); ++number) {
    // The span from samples is good only until the next fetch, and writePage is done with it by
    // then.
    writePage(tiff.get(), file, pages[number], samples.samples(number), number, pages.size(),
              settings);
  }
  check(TIFFFlush(tiff.get()) == 1, file, "finish the file");
  // TIFFClose returns nothing, so an error while closing shows only in file.error. The TIFF is
  // therefore closed here, ahead of the last check, rather than at the end of the scope.
  tiff.reset();
  check(file.error.empty(), file, "finish the file");
}

std::vector<uint8_t> encodeTiff(std::span<const SourceImage> pages, const ExportSettings& settings,
                                const ClassicTiffLimits& classic) {
  // Every page's samples must point at real pixels here, as held hands out those very spans.
  HeldSamples held(pages);
  return bytesWrittenBy([&](int fd) { writeTiff(pages, held, settings, fd, classic); });
}

}  // namespace yomitas::exporting
