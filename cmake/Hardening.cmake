# SPDX-License-Identifier: MIT
# Hardening flags for optimised builds with GCC or Clang, the same protection
# Debian gives its own packages. A Debug build stays as it is: it is for the
# debugger, and _FORTIFY_SOURCE needs the optimiser anyway.
#
# After this file, CORVANA_HARDENED tells whether the build is hardened and
# CORVANA_FORTIFIED whether _FORTIFY_SOURCE is on; the checks in
# tests/packaging use them to know what to expect of the binary.
include_guard(GLOBAL)
include(CheckPIESupported)
include(CheckCXXCompilerFlag)

option(CORVANA_HARDENING "Build optimised builds with PIE, full RELRO, stack protector and _FORTIFY_SOURCE" ON)

set(CORVANA_HARDENED OFF)
set(CORVANA_FORTIFIED OFF)

# Qt's libraries want position independent code in the program too, so this
# is on for every build; with check_pie_supported() it links a PIE as well.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE corvana_pie_message LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(STATUS "Cannot link a position independent executable: ${corvana_pie_message}")
endif()

string(TOUPPER "${CMAKE_BUILD_TYPE}" corvana_build_type)
if(CORVANA_HARDENING
        AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
        AND corvana_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
    set(CORVANA_HARDENED ON)
    add_compile_options(-fstack-protector-strong)
    # The two Debian adds as well, where the compiler and the target have them.
    foreach(flag -fstack-clash-protection -fcf-protection)
        string(MAKE_C_IDENTIFIER "corvana_has${flag}" known)
        check_cxx_compiler_flag(${flag} ${known})
        if(${known})
            add_compile_options(${flag})
        endif()
    endforeach()

    # The address sanitizer checks the same calls more closely and reports
    # through its own interceptors; the fortified variants would only get in
    # its way.
    if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
        set(CORVANA_FORTIFIED ON)
        # Some compilers define it already, at another level.
        add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
    endif()

    # Full RELRO. (The Windows build, whose PE files have no such thing, does
    # not come here.)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
