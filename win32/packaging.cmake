# SPDX-License-Identifier: MIT
# What Windows users download: a portable zip holding corvana-timer.exe and
# its console companion corvana-timer.com (`cpack` in the build directory),
# and a Windows Installer package that puts them under Program Files with a
# Start-menu entry for the window program (the corvana-msi target, built with
# the rest where msitools' wixl is installed).
include(${PROJECT_SOURCE_DIR}/cmake/PackageInfo.cmake)

set(corvana_package corvana-timer-${PROJECT_VERSION}-windows-x64)
# The licence as Notepad shows it.
set(corvana_licence ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${corvana_licence} @ONLY NEWLINE_STYLE CRLF)

install(TARGETS corvana-timer corvana-timer-console RUNTIME DESTINATION .)
install(FILES ${corvana_licence} DESTINATION .)

set(CPACK_PACKAGE_FILE_NAME ${corvana_package})
set(CPACK_GENERATOR ZIP)
include(CPack)

find_program(CORVANA_WIXL wixl DOC "msitools' wixl, which builds the .msi")
if(NOT CORVANA_WIXL)
    message(STATUS "No wixl: the .msi is left out; scripts/deps.sh windows installs it")
    return()
endif()

# Never to be changed: Windows Installer knows the program's versions by it.
set(CORVANA_MSI_UPGRADE_CODE 283FDEEE-EA45-4F30-B5FD-298990C86CF4)
string(UUID CORVANA_MSI_PRODUCT_CODE NAMESPACE ${CORVANA_MSI_UPGRADE_CODE}
       NAME "${PROJECT_VERSION}" TYPE SHA1 UPPER)
# wixl takes no absolute paths: the source and everything the package holds
# sit side by side in one folder, where wixl runs.
set(stage ${CMAKE_CURRENT_BINARY_DIR}/msi)
configure_file(${CMAKE_CURRENT_LIST_DIR}/installer/corvana-timer.wxs.in
    ${stage}/corvana-timer.wxs @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/res/corvana-timer.ico ${stage}/corvana-timer.ico COPYONLY)
configure_file(${corvana_licence} ${stage}/LICENSE.txt COPYONLY)

set(corvana_msi ${PROJECT_BINARY_DIR}/${corvana_package}.msi)
# The programs as the zip has them: stripped, whatever the build type.
if(CMAKE_STRIP)
    set(corvana_stage ${CMAKE_STRIP} -o ${stage}/corvana-timer.exe $<TARGET_FILE:corvana-timer>)
    set(corvana_stage_console ${CMAKE_STRIP} -o ${stage}/corvana-timer.com
        $<TARGET_FILE:corvana-timer-console>)
else()
    set(corvana_stage ${CMAKE_COMMAND} -E copy $<TARGET_FILE:corvana-timer> ${stage})
    set(corvana_stage_console ${CMAKE_COMMAND} -E copy $<TARGET_FILE:corvana-timer-console> ${stage})
endif()
add_custom_command(OUTPUT ${corvana_msi}
    COMMAND ${corvana_stage}
    COMMAND ${corvana_stage_console}
    COMMAND ${CORVANA_WIXL} -a x64 -o ${corvana_msi} corvana-timer.wxs
    WORKING_DIRECTORY ${stage}
    DEPENDS corvana-timer corvana-timer-console ${stage}/corvana-timer.wxs ${stage}/corvana-timer.ico
            ${stage}/LICENSE.txt
    COMMENT "Building ${corvana_package}.msi"
    VERBATIM)
add_custom_target(corvana-msi ALL DEPENDS ${corvana_msi})
