# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix threads
# variant, which C++ threads and the static C++ runtime need):
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(corvana_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${corvana_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${corvana_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${corvana_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${corvana_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
