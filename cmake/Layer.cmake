# One static library per program layer, made of every .cpp in its folder. A layer links only the
# layers below it, so a call that reaches upwards fails to link; an include of a header-only file
# would not, and the include test (tests/layers) catches that.
function(yomitas_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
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
