# One static library per program layer, made of every .cpp in its folder. A layer links the layer
# below it in cmake/host_rooms.txt (and so all below that) and the libraries in DEPS, so a call that
# reaches upwards fails to link; an include of a header-only file would not, and the include test
# (tests/layers) catches that.
include(${CMAKE_CURRENT_LIST_DIR}/Rooms.cmake)

function(yomitas_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  list(FIND YOMITAS_LAYERS ${name} place)
  if(place EQUAL -1)
    message(FATAL_ERROR "${name} is not a layer of cmake/host_rooms.txt")
  elseif(place GREATER 0)
    math(EXPR below "${place} - 1")
    list(GET YOMITAS_LAYERS ${below} layer_below)
    list(APPEND ARG_DEPS yomitas_${layer_below})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A layer not yet written still takes its place in the chain.
    add_library(yomitas_${name} INTERFACE)
    target_include_directories(yomitas_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(yomitas_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(yomitas_${name} STATIC ${sources})
  target_include_directories(yomitas_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(yomitas_${name} PUBLIC ${ARG_DEPS} PRIVATE yomitas_warnings)
  yomitas_shareable(yomitas_${name})
endfunction()

# Position-independent, so that the Python module (a shared object) can link the same static
# libraries as the executable. Without semantic interposition the compiler still inlines and calls
# our own functions directly, as it does in the executable's position-independent (PIE) code.
function(yomitas_shareable target)
  if(EMSCRIPTEN)
    return()  # the page is one module, and there is no Python module beside it
  endif()
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()

# One GoogleTest executable per test folder, made of every *_test.cpp in it.
function(yomitas_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock yomitas_warnings)
  # Where the bundled data lives, for tests that read the sample images.
  target_compile_definitions(${name}_tests PRIVATE YOMITAS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A test that hangs fails after ten minutes instead of holding up the whole run.
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
