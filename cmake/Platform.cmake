# SPDX-License-Identifier: MIT
# What makes the program an application of its platform: its icon and, on
# macOS, the kind of executable. Everything that differs between the
# platforms is in corvana_configure_app() below. (Windows has a front end of
# its own, in win32/.)
include_guard(GLOBAL)

function(corvana_configure_app target)
    # The icon the window shows (see res/appicon.h).
    target_link_libraries(${target} PRIVATE corvana_resources)

    set(res ${PROJECT_SOURCE_DIR}/res)
    if(APPLE)
        set_source_files_properties(${res}/corvana-timer.icns PROPERTIES
            MACOSX_PACKAGE_LOCATION Resources)
        target_sources(${target} PRIVATE ${res}/corvana-timer.icns)
        set_target_properties(${target} PROPERTIES
            MACOSX_BUNDLE TRUE
            MACOSX_BUNDLE_BUNDLE_NAME "${CORVANA_APP_NAME}"
            MACOSX_BUNDLE_GUI_IDENTIFIER ${CORVANA_APP_ID}
            MACOSX_BUNDLE_ICON_FILE corvana-timer.icns
            MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
            MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
            XCODE_ATTRIBUTE_PRODUCT_BUNDLE_IDENTIFIER ${CORVANA_APP_ID})
    endif()
    # Elsewhere the desktop file, named by the application id that main() sets
    # with QGuiApplication::setDesktopFileName(), does this job.
endfunction()
