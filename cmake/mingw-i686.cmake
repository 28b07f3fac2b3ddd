# 32-bit Windows from Debian's mingw-w64, posix thread model (std::mutex and
# GoogleTest need it), runtime linked in so the .exe imports system DLLs only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMAREN_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMAREN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMAREN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMAREN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LUMAREN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Vista is the oldest system the program runs on.
add_compile_definitions(_WIN32_WINNT=0x0600 WINVER=0x0600 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and gtest_discover_tests run the executables under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
