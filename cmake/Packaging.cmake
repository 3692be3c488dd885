# SPDX-License-Identifier: MIT
# Install rules and the package CPack makes from them: a .deb. (Windows
# packages are made by win32/packaging.cmake; what every package says about
# the program is in PackageInfo.cmake.)
include_guard(GLOBAL)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/PackageInfo.cmake)

set(corvana_res ${PROJECT_SOURCE_DIR}/res)
# Directories made by the install, whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

install(TARGETS corvana-timer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compiler's name and version in .comment are of no use in an installed
# program (Debian's own packages leave it out); the build's binary keeps it.
if(CMAKE_OBJCOPY)
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/corvana-timer\"
        COMMAND_ERROR_IS_FATAL ANY)")
endif()
install(FILES ${corvana_manpage_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${corvana_res}/${CORVANA_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${corvana_res}/${CORVANA_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size IN LISTS corvana_icon_sizes)
    install(FILES ${corvana_res}/icons/${size}.png
        DESTINATION ${hicolor}/${size}x${size}/apps
        RENAME ${CORVANA_APP_ID}.png)
endforeach()
install(FILES ${corvana_res}/${CORVANA_APP_ID}.svg DESTINATION ${hicolor}/scalable/apps)
# Where Debian's policy wants it, named after the package.
install(FILES ${corvana_res}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvana-timer)
# A version without a Debian revision makes a native package: its changelog
# is changelog.gz, not changelog.Debian.gz.
install(FILES ${corvana_changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/corvana-timer)

set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Debian's synopsis is a phrase without an article.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, exact desktop countdown timer")
# CPack puts the summary line above this.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Corvana Timer counts down hours, minutes and seconds in one small window.
When the time is up it comes to the front, flashes red and beeps until it
is stopped. It is driven by the keyboard as well as the mouse.")
# Libraries come from the binary's own needs. The xcb platform plugin is
# loaded at run time, and so is libpulse by the tone's backend (at the first
# alarm), so nothing links them. The tone plays through PulseAudio or
# PipeWire's stand-in; without either the timer rings the desktop bell instead.
# On a Wayland session without XWayland it cannot start without Qt's Wayland
# platform plugin: a dependency like the xcb plugin's, not a recommendation
# that --no-install-recommends leaves out.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "")
if(TARGET corvana_tone_pulse)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libpulse0")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
endif()

include(CPack)
