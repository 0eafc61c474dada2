#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need, when they are missing.
# Uses sudo when not run as root. Safe to run again: it does nothing once all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-tidy
  ccache  # a rebuild of an unchanged file is taken from its cache
  libgtest-dev libgmock-dev libbenchmark-dev
  strace  # the render test that sees --sync flush each output
  libsdl2-dev libcairo2-dev libpng-dev libisal-dev libcli11-dev nlohmann-json3-dev
  unifont console-setup-linux zlib1g-dev
  xvfb xauth xdotool libx11-dev
  clang libclang-rt-14-dev
  file
  libdcmtk-dev libnifti2-dev libtiff-dev nettle-dev dicom3tools python3-nibabel medcon
  python3-pydicom  # the DICOM tests apply the VOI LUT as pydicom does, and read a file-set with its FileSet
  dcm2niix  # the NIfTI tests compare our files with its conversion of our DICOM
  dcmtk  # dcmmkdir, dcmdump and storescp: the export tests' DICOMDIR check, reader and archive
  libcsv-dev  # reads export's manifest of patients (linked from its static archive)
  python3-pil  # PIL, which the export tests read PNG text and TIFF tags back with
  pybind11-dev  # builds the Python package's extension module
  python3-dev  # the headers that module is compiled against, for Debian's own python3
  python3-numpy  # the package's arrays
  python3-pytest  # runs the package's tests
  python3-dask python3-distributed  # yomitas.dask's arrays, and the local cluster its test runs
  imagemagick  # mogrify and convert, the peers bench/render_bench.sh and whole_process.sh run beside ours
  valgrind  # the benches' instruction counts (callgrind), which the machine's load cannot move
)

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
