# SPDX-License-Identifier: MIT
# What every package says about the program, whichever platform it is made
# for: the .deb (cmake/Packaging.cmake), the zip and the Windows Installer
# package (win32/packaging.cmake). The program's name is the root CMakeLists.txt's.
include_guard(GLOBAL)

set(CORVANA_VENDOR "The Corvana Timer developers")

set(CPACK_PACKAGE_NAME corvana-timer)
set(CPACK_PACKAGE_VENDOR "${CORVANA_VENDOR}")
set(CPACK_PACKAGE_CONTACT "Corvana Timer maintainers <maintainers@corvana.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL https://corvana.org/timer)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${CORVANA_APP_NAME}")
# The menu entry: the program and the name it is shown under.
set(CPACK_PACKAGE_EXECUTABLES corvana-timer "${CORVANA_APP_NAME}")
set(CPACK_STRIP_FILES ON)
