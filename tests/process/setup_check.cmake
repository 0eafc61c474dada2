cmake_minimum_required(VERSION 3.25)
# scripts/setup.sh installs two sizes: what building and running need, and with --dev what the
# tests, linters, fuzzers and peers need besides. Checked from its --dry-run lists: a newcomer who
# only views images is not given the test and lint tools, and --dev gives everything the plain
# set has. Run as cmake -DSOURCE_DIR=... -P this
function(package_list out)
  execute_process(COMMAND ${SOURCE_DIR}/scripts/setup.sh --dry-run ${ARGN}
                  OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "setup.sh --dry-run ${ARGN} failed (${status})")
  endif()
  string(REPLACE "\n" ";" text "${text}")
  list(REMOVE_ITEM text "")
  set(${out} ${text} PARENT_SCOPE)
endfunction()
package_list(plain)
package_list(dev --dev)
package_list(web --web)

foreach(needed cmake ninja-build libsdl2-dev libcairo2-dev libisal-dev unifont libdcmtk-dev
               pybind11-dev python3-numpy)
  if(NOT needed IN_LIST plain)
    message(FATAL_ERROR "setup.sh leaves out ${needed}, which building or running needs")
  endif()
endforeach()
foreach(dev_only clang clang-tidy libgtest-dev libbenchmark-dev xvfb medcon dicom3tools
                 python3-nibabel python3-pytest dcm2niix python3-distributed)
  if(dev_only IN_LIST plain)
    message(FATAL_ERROR "setup.sh installs ${dev_only} without --dev")
  endif()
  if(NOT dev_only IN_LIST dev)
    message(FATAL_ERROR "setup.sh --dev leaves out ${dev_only}")
  endif()
endforeach()
foreach(package IN LISTS plain)
  if(NOT package IN_LIST dev)
    message(FATAL_ERROR "setup.sh --dev leaves out ${package}, which the plain set has")
  endif()
endforeach()

# The web page's build is its own addition, which --dev has too.
if(emscripten IN_LIST plain OR NOT emscripten IN_LIST web OR NOT emscripten IN_LIST dev)
  message(FATAL_ERROR "emscripten belongs to setup.sh --web and --dev alone")
endif()

# The viewer's script asks for the plain set; the test script for the larger one; the page's
# script for the web page's build.
file(READ ${SOURCE_DIR}/scripts/run.sh run)
file(READ ${SOURCE_DIR}/scripts/test.sh test)
file(READ ${SOURCE_DIR}/scripts/page.sh page)
if(run MATCHES "setup.sh --dev" OR NOT test MATCHES "setup.sh --dev"
   OR NOT page MATCHES "setup.sh --web")
  message(FATAL_ERROR "run.sh must call setup.sh alone, test.sh setup.sh --dev, page.sh setup.sh --web")
endif()
