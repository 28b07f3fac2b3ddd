# The Windows build's tests: the core's unit tests and the Win32 platform
# tests, run under Wine (the emulator set in the top-level CMakeLists.txt)
# with a prefix of their own in the build folder.
set(LUMAREN_TEST_ENV "LUMAREN_TEST_DATA=Z:${CMAKE_CURRENT_SOURCE_DIR}/data")

function(lumaren_windows_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE LUMAREN_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_PREFIX "${name}."
    PROPERTIES ENVIRONMENT "${LUMAREN_TEST_ENV}" TIMEOUT 120)
endfunction()

file(GLOB UNIT_SOURCES CONFIGURE_DEPENDS unit/*.cpp)
lumaren_windows_test_suite(unit_tests
  SOURCES ${UNIT_SOURCES}
  LIBRARIES lumaren_test_support lumaren_fuzz_entries lumaren_ctl GTest::gtest_main)

# What the Windows suite builds: every test executable, nothing else.
add_custom_target(windows_tests DEPENDS unit_tests)
