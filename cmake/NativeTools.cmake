# The web build's generators: the font table and the CP932 tables are made by programs that run
# on the build machine, so this project is configured once more there with YOMITAS_TOOLS_ONLY (the
# machine's own compiler, none of emscripten's settings), and the sources they write are compiled
# here for the page as yomitas_font and yomitas_cp932, as the native build compiles them.
include(ExternalProject)
set(native_tools ${CMAKE_BINARY_DIR}/native-tools)
set(font_table ${native_tools}/tools/fontgen/font_table.cpp)
set(cp932_table ${native_tools}/tools/cp932gen/cp932_table.cpp)
ExternalProject_Add(yomitas_native_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${native_tools}
  CMAKE_ARGS -DYOMITAS_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++
  BUILD_COMMAND ${CMAKE_COMMAND} --build . --target yomitas_font yomitas_cp932
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${font_table} ${cp932_table}
  INSTALL_COMMAND "")

add_library(yomitas_font STATIC ${font_table})
add_library(yomitas_cp932 STATIC ${cp932_table})
foreach(generated IN ITEMS yomitas_font yomitas_cp932)
  target_include_directories(${generated} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  add_dependencies(${generated} yomitas_native_tools)
endforeach()
