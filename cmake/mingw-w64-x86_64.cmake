# Cross toolchain for Windows x64 with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: std::thread
# and std::mutex need the POSIX thread model). The executables run under Wine: ctest starts them
# through CMAKE_CROSSCOMPILING_EMULATOR, which scripts/run-windows-tests.sh points at wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZELBO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELBO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELBO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELBO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELBO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Windows 8 and later: GetSystemTimePreciseAsFileTime, SetThreadStackGuarantee.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(ZELBO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(ZELBO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELBO_WINE})
  endif()
endif()
