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

# platform/win/ against the real system, in the program's identity.
file(GLOB WIN_PLATFORM_SOURCES CONFIGURE_DEPENDS win/*.cpp)
# The crash reporter's shared half is tested on both systems.
list(APPEND WIN_PLATFORM_SOURCES platform/CrashReporterBaseTest.cpp)
lumaren_windows_test_suite(win_platform_tests
  SOURCES ${WIN_PLATFORM_SOURCES} $<TARGET_OBJECTS:lumaren_resources> ${CMAKE_SOURCE_DIR}/config/win/Dialogs.rc
  LIBRARIES lumaren_test_support lumaren_ui GTest::gtest_main)
target_compile_definitions(win_platform_tests PRIVATE
  LUMAREN_TEST_COMPANY_NAME="${LUMAREN_COMPANY_NAME}"
  LUMAREN_TEST_PRODUCT_NAME="${LUMAREN_PRODUCT_NAME}"
  LUMAREN_TEST_FILE_VERSION="${LUMAREN_FILE_VERSION}"
  LUMAREN_TEST_PRODUCT_VERSION="${LUMAREN_PRODUCT_VERSION}")

# What the Windows suite builds: every test executable and the program.
set(LUMAREN_WINDOWS_TEST_EXECUTABLES unit_tests win_platform_tests lumaren)
add_custom_target(windows_tests DEPENDS ${LUMAREN_WINDOWS_TEST_EXECUTABLES})

# Lumaren.exe end to end: under Wine in a fresh prefix on an X server of its
# own, driven over UDP by the Linux lumaren-ctl (LUMAREN_HOST_CTL, built by
# scripts/test-windows.sh), inside the suite's network namespace.
set(LUMAREN_HOST_CTL "" CACHE FILEPATH "The Linux lumaren-ctl that drives Lumaren.exe in the end-to-end test")
if(LUMAREN_HOST_CTL)
  add_test(NAME e2e.wine_lumaren_exe
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/win/e2e/wine-e2e.sh $<TARGET_FILE:lumaren> ${LUMAREN_HOST_CTL}
                   ${CMAKE_BINARY_DIR}/e2e)
  set_tests_properties(e2e.wine_lumaren_exe PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
endif()

# Every test executable imports only what a Windows from Vista has; the
# check itself runs here on Linux, not under Wine, which would load DLLs a
# real Windows lacks. A program built to break both rules proves that it
# looks.
find_program(LUMAREN_OBJDUMP ${LUMAREN_MINGW_TRIPLE}-objdump REQUIRED)
set(CHECK_IMPORTS ${CMAKE_CURRENT_SOURCE_DIR}/imports/check-imports.sh)
foreach(exe IN LISTS LUMAREN_WINDOWS_TEST_EXECUTABLES)
  add_test(NAME imports.${exe} COMMAND ${CHECK_IMPORTS} ${LUMAREN_OBJDUMP} $<TARGET_FILE:${exe}>)
endforeach()

add_executable(bad_imports imports/BadImports.cpp)
target_link_libraries(bad_imports PRIVATE /usr/${LUMAREN_MINGW_TRIPLE}/lib/libz.dll.a)
set_target_properties(bad_imports PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(windows_tests bad_imports)
add_test(NAME imports.check_refuses_a_dll_windows_lacks
         COMMAND ${CHECK_IMPORTS} ${LUMAREN_OBJDUMP} $<TARGET_FILE:bad_imports>)
add_test(NAME imports.check_refuses_a_function_vista_lacks
         COMMAND ${CHECK_IMPORTS} ${LUMAREN_OBJDUMP} $<TARGET_FILE:bad_imports>)
set_tests_properties(imports.check_refuses_a_dll_windows_lacks PROPERTIES
  PASS_REGULAR_EXPRESSION "imports zlib1\\.dll, which is not a system DLL")
set_tests_properties(imports.check_refuses_a_function_vista_lacks PROPERTIES
  PASS_REGULAR_EXPRESSION "imports GetSystemTimePreciseAsFileTime, which Windows Vista does not have")
