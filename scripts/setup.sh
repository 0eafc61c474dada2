#!/usr/bin/env bash
# Installs the Debian packages that are missing, through sudo when not run as root. Safe to run
# again: it does nothing once all are present.
#   scripts/setup.sh            what building and running the viewer, render, export and the
#                               Python package need
#   scripts/setup.sh --dev      also what the tests, the linters, the fuzzers and the peers the
#                               tests compare with need (scripts/test.sh asks for this)
#   scripts/setup.sh --web      also what building the web page needs (scripts/page.sh asks for it)
#   scripts/setup.sh --dry-run  prints the packages it would install, one per line, and installs
#                               nothing (with --dev: both lists)
set -euo pipefail

# Building and running.
packages=(
  build-essential cmake ninja-build pkg-config
  ccache  # a rebuild of an unchanged file is taken from its cache
  libsdl2-dev libx11-dev  # the window (opened at run time) and its X error handler
  libcairo2-dev  # the printed page's PDF (opened at run time)
  libpng-dev zlib1g-dev libisal-dev  # PNG screens and pages; ISA-L deflates them
  libcli11-dev nlohmann-json3-dev  # the command line; the headless dumps
  unifont console-setup-linux  # the glyphs the character generator's tables are made from
  libdcmtk-dev libnifti2-dev libtiff-dev nettle-dev  # export's DICOM, NIfTI and TIFF; the UIDs' SHA-1
  libcsv-dev  # reads export's manifest of patients (linked from its static archive)
  pybind11-dev python3-dev  # the Python package's extension module, for Debian's own python3
  python3-numpy  # the package's arrays
)

# Tests, linters, fuzzers and the tools the tests check our files with.
dev_packages=(
  clang-tidy  # what CI lints src/ with
  clang libclang-rt-14-dev  # the fuzz preset: libFuzzer under ASan and UBSan
  libgtest-dev libgmock-dev libbenchmark-dev
  strace  # the render test that sees --sync flush each output
  xvfb xauth xdotool  # the window's tests run under a virtual X server
  file
  desktop-file-utils  # desktop-file-validate checks the installed desktop entry
  dicom3tools  # dciodvfy checks every DICOM file the tests write
  python3-nibabel  # reads the NIfTI files back
  medcon  # a peer in the benchmarks
  python3-pydicom  # the DICOM tests apply the VOI LUT as pydicom does, and read a file-set with its FileSet
  dcm2niix  # the NIfTI tests compare our files with its conversion of our DICOM
  dcmtk  # dcmmkdir, dcmdump and storescp: the export tests' DICOMDIR check, reader and archive
  python3-pil  # PIL, which the export tests read PNG text and TIFF tags back with
  python3-pytest  # runs the package's tests
  python3-dask python3-distributed  # yomitas.dask's arrays, and the local cluster its test runs
  chromium chromium-driver python3-selenium  # the page's tests in a real browser
  brotli  # the page's size as served compressed (bench/page_bench.py)
  mypy  # stubgen, which made the package's type stubs, and stubtest, which checks them
  imagemagick  # mogrify and convert, the peers bench/render_bench.sh and whole_process.sh run beside ours
  valgrind  # the benches' instruction counts (callgrind), which the machine's load cannot move
)

# The web page's build (scripts/page.sh asks for this with --web; --dev has it too).
web_packages=(
  emscripten  # builds the web page (the web preset)
)

dev=false
web=false
dry_run=false
for arg in "$@"; do
  case "$arg" in
    --dev) dev=true ;;
    --web) web=true ;;
    --dry-run) dry_run=true ;;
    *) echo "setup.sh: unknown option $arg (--dev, --web, --dry-run)" >&2; exit 2 ;;
  esac
done
if $dev; then
  packages+=("${dev_packages[@]}")
fi
if $dev || $web; then
  packages+=("${web_packages[@]}")
fi

if $dry_run; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

echo "Installing: ${missing[*]}" >&2
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
