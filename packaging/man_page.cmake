# Writes the man page yomitas.1 from packaging/yomitas.1.in, its OPTIONS from the binary's own
# option tables (--help-roff), run as
#   cmake -DBINARY=... -DVERSION=... -DBUILD_DATA=... -DINSTALLED_DATA=... -DSOURCE=... -DOUT=... -P this
# The project's policies: without them a script reads "@NAME@" in its own arguments as the
# variable NAME, and the placeholders below would never be found.
cmake_minimum_required(VERSION 3.25)
foreach(command main render export)
  set(arguments --help-roff)
  if(NOT command STREQUAL main)
    set(arguments ${command} --help-roff)
  endif()
  execute_process(COMMAND ${BINARY} ${arguments} OUTPUT_VARIABLE ${command}_options
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${BINARY} ${arguments} failed: ${status}")
  endif()
  string(REPLACE "-" "\\-" build_data_roff "${BUILD_DATA}")
  string(REPLACE "-" "\\-" installed_data_roff "${INSTALLED_DATA}")
  string(REPLACE "${build_data_roff}" "${installed_data_roff}" ${command}_options
                 "${${command}_options}")
endforeach()
file(READ ${SOURCE} page)
string(TIMESTAMP date "%Y-%m-%d" UTC)
string(REPLACE "@OPTIONS@" "${main_options}" page "${page}")
string(REPLACE "@RENDER_OPTIONS@" "${render_options}" page "${page}")
string(REPLACE "@EXPORT_OPTIONS@" "${export_options}" page "${page}")
string(REPLACE "@DATA@" "${INSTALLED_DATA}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@DATE@" "${date}" page "${page}")
# A placeholder left unfilled is a fault of this script or of the page's source.
string(REGEX MATCH "@[A-Z_]+@" unfilled "${page}")
if(unfilled)
  message(FATAL_ERROR "${SOURCE}: ${unfilled} is not filled in")
endif()
file(WRITE ${OUT} "${page}")
