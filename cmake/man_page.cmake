# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
# tavren_man_page(PROGRAM BUILD_OPTION): PROGRAM's man page, written in scdoc as PROGRAM.1.scd in
# the calling directory, turned into roff at build time and installed in section 1. Without
# scdoc the configuration stops, naming BUILD_OPTION, which turned off builds without PROGRAM.
function(tavren_man_page program build_option)
    find_program(SCDOC_EXECUTABLE scdoc)
    if(NOT SCDOC_EXECUTABLE)
        message(FATAL_ERROR "scdoc not found: it builds ${program}'s man page "
            "(Debian: apt install scdoc; or -D${build_option}=OFF to build without ${program})")
    endif()
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${program}.1.scd)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -DSCDOC=${SCDOC_EXECUTABLE} -DINPUT=${source} -DOUTPUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/scdoc.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/scdoc.cmake
        COMMENT "Building the man page ${program}.1"
        VERBATIM)
    add_custom_target(${program}-man ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
