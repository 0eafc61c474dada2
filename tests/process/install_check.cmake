# Installs the build into a fresh prefix and checks the layout: the binary and its export helper
# (which the installed binary runs), the samples under share/yomitas/, the desktop entry and icon,
# the man page; the installed binary names its own samples in --help and the build tree's binary
# still names the repository's data/. Run as
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DBUILD_BINARY=... -DPREFIX=... -P this
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

foreach(file bin/yomitas lib/yomitas/yomitas-export lib/yomitas/yomitas-send share/yomitas/ECHODATA/CT01.IMG
             share/applications/yomitas.desktop share/icons/hicolor/scalable/apps/yomitas.svg
             share/man/man1/yomitas.1.gz share/doc/yomitas/copyright share/doc/yomitas/changelog.gz)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

function(expect_help binary directory)
  execute_process(COMMAND ${binary} --help OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
  string(FIND "${help}" "(${directory})" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${binary} --help does not name ${directory}:\n${help}")
  endif()
endfunction()
expect_help(${PREFIX}/bin/yomitas ${PREFIX}/share/yomitas)
expect_help(${BUILD_BINARY} ${SOURCE_DIR}/data)

# The installed yomitas finds its installed helper for DICOM.
file(MAKE_DIRECTORY ${PREFIX}/exported)
execute_process(COMMAND ${PREFIX}/bin/yomitas export --format dicom --out ${PREFIX}/exported
                        ${PREFIX}/share/yomitas/ECHODATA/CT01.IMG
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${PREFIX}/exported/CT01.dcm)
  message(FATAL_ERROR "the installed yomitas export --format dicom failed (${status}): ${errors}")
endif()

# The desktop entry is valid, opens a file or folder given to it, and names the types a file
# manager offers it for: Debian's type for *.img (a raw 65,536-byte image has no magic of its
# own) and folders.
set(entry ${PREFIX}/share/applications/yomitas.desktop)
execute_process(COMMAND desktop-file-validate ${entry} RESULT_VARIABLE status
                OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
if(NOT status EQUAL 0 OR NOT complaints STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${entry} (${status}):\n${complaints}")
endif()
file(STRINGS ${entry} mime_line REGEX "^MimeType=")
file(STRINGS ${entry} exec_line REGEX "^Exec=")
if(NOT mime_line MATCHES "application/x-raw-disk-image" OR NOT mime_line MATCHES "inode/directory"
   OR NOT exec_line MATCHES " %f$")
  message(FATAL_ERROR "the desktop entry's MimeType or Exec: ${mime_line} ${exec_line}")
endif()

execute_process(COMMAND gzip -dc ${PREFIX}/share/man/man1/yomitas.1.gz OUTPUT_VARIABLE man
                COMMAND_ERROR_IS_FATAL ANY)
foreach(text ".TH YOMITAS 1" "${PREFIX}/share/yomitas" "\\-\\-headless")
  string(FIND "${man}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the man page lacks ${text}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
