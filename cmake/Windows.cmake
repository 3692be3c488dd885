# SPDX-License-Identifier: MIT
# The Windows build: the core and the native Win32 front end, cross-built
# with mingw-w64 (cmake/mingw-w64-x86_64.cmake) or built on Windows itself,
# and packed as a portable zip and a Windows Installer package. No Qt is
# involved.
include_guard(GLOBAL)

include(${CMAKE_CURRENT_LIST_DIR}/PackageInfo.cmake)

# Unicode window functions throughout, and no min/max macros from windows.h.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)

add_subdirectory(timer)
add_subdirectory(win32)
if(CORVANA_BUILD_TESTS)
    # The helper the Wine tests read the window with; the tests themselves run
    # from the Linux build (tests/win32).
    add_subdirectory(tests/win32/probe)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../win32/packaging.cmake)
