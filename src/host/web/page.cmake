# The web page (built by the web preset with emscripten): the rooms the page needs, without their
# files that reach the native libraries (ISA-L, libpng, zlib, cairo, CLI11, nlohmann's JSON) or
# write files for the native front ends, and the web room over them; the executable is the
# page's yomitas.js and yomitas.wasm, with the bundled samples in it, in the page folder with
# the static files of web/page/.
set(YOMITAS_WEB_FLAGS -fexceptions)
add_compile_options(${YOMITAS_WEB_FLAGS})
yomitas_host_room(support
  EXCLUDE command_line_parse.cpp deflate.cpp png_file.cpp replace_file.cpp run_time_library.cpp)
yomitas_host_room(keys)
yomitas_host_room(screen EXCLUDE dumps.cpp screen_png.cpp)
yomitas_host_room(printer EXCLUDE cairo_functions.cpp page_files.cpp printer_outputs.cpp)
yomitas_host_room(headless EXCLUDE headless_front_end.cpp termination_signals.cpp)
yomitas_host_room(web EXCLUDE page_main.cpp)

set(page_folder ${CMAKE_BINARY_DIR}/page)
add_executable(yomitas_page web/page_main.cpp)
set_target_properties(yomitas_page PROPERTIES OUTPUT_NAME yomitas SUFFIX .js
                                              RUNTIME_OUTPUT_DIRECTORY ${page_folder})
target_link_libraries(yomitas_page PRIVATE yomitas_host_web yomitas_viewer yomitas_warnings)
# Asyncify suspends the program at its idle wait; JavaScript exceptions carry PowerOff and the
# rest; the memory grows with what the person opens; MEMFS holds drive A:, the samples in it.
target_link_options(yomitas_page PRIVATE ${YOMITAS_WEB_FLAGS}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8
  -sEXIT_RUNTIME=0
  --embed-file ${PROJECT_SOURCE_DIR}/data/ECHODATA@/a/ECHODATA)
set(page_copies)
foreach(file IN ITEMS index.html page.js page.css)
  add_custom_command(OUTPUT ${page_folder}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/page/${file} ${page_folder}/${file}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/page/${file}
    VERBATIM)
  list(APPEND page_copies ${page_folder}/${file})
endforeach()
add_custom_target(yomitas_page_files ALL DEPENDS ${page_copies})
