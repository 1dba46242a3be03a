# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# so that std::thread and std::mutex work). Qt's own Windows build uses it too
# (scripts/winqt.sh), so the programs and Qt's DLLs share the compiler's
# runtime DLLs (libstdc++, libgcc, winpthread). Use:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORDEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORDEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORDEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VORDEX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORDEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine when Wine is there.
find_program(VORDEX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(VORDEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORDEX_WINE})
endif()
