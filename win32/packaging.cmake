# SPDX-License-Identifier: MIT
# What Windows users download: a portable zip holding corvana-timer.exe, and
# an NSIS installer that puts it under Program Files with a Start-menu entry
# and an uninstaller. `cpack` in the build directory makes both.
install(TARGETS corvana-timer RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/res/copyright DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME corvana-timer)
set(CPACK_PACKAGE_VENDOR "The Corvana Timer developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_HOMEPAGE_URL https://corvana.org/timer)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${CORVANA_APP_NAME}")
set(CPACK_PACKAGE_FILE_NAME corvana-timer-${PROJECT_VERSION}-windows-x64)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/res/copyright)
# The Start-menu entry: the program and the name it is shown under.
set(CPACK_PACKAGE_EXECUTABLES corvana-timer "${CORVANA_APP_NAME}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP NSIS)

set(CPACK_NSIS_PACKAGE_NAME "${CORVANA_APP_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${CORVANA_APP_NAME}")
# The program sits at the top of the installation, not in bin/.
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME corvana-timer.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/res/corvana-timer.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/res/corvana-timer.ico)
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit program belongs under "Program Files", not "Program Files (x86)".
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_FINISHPAGE_RUN corvana-timer.exe)

include(CPack)
