# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
# Fails unless debian/changelog's upstream version and CHANGELOG.md's latest release are the
# version that CMake's project() declares, the one place it is set.
#   cmake -DVERSION=1.2.3.4 -DSOURCE_DIR=... -P check_versions.cmake
cmake_minimum_required(VERSION 3.25)
set(problems "")

# "tavren (EPOCH:UPSTREAM-REVISION) DISTRIBUTION; urgency=..." on the first line.
file(STRINGS ${SOURCE_DIR}/debian/changelog first_entry LIMIT_COUNT 1)
if(first_entry MATCHES "^[a-z0-9.+-]+ \\(([0-9]+:)?([^ )]+)\\)")
    string(REGEX REPLACE "-[^-]*$" "" debian_upstream "${CMAKE_MATCH_2}")
    if(NOT debian_upstream STREQUAL VERSION)
        string(APPEND problems "\n  debian/changelog: ${debian_upstream}")
    endif()
else()
    string(APPEND problems "\n  debian/changelog: no version in its first line")
endif()

# The first "## [VERSION]" heading that is not "[Unreleased]".
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md releases REGEX "^## \\[[^]]+\\]")
list(FILTER releases EXCLUDE REGEX "^## \\[Unreleased\\]")
list(LENGTH releases count)
if(count GREATER 0)
    list(GET releases 0 latest)
    string(REGEX REPLACE "^## \\[([^]]+)\\].*$" "\\1" latest "${latest}")
    if(NOT latest STREQUAL VERSION)
        string(APPEND problems "\n  CHANGELOG.md: ${latest}")
    endif()
else()
    string(APPEND problems "\n  CHANGELOG.md: no release")
endif()

if(problems)
    message(FATAL_ERROR "versions differ from CMake's ${VERSION}:${problems}")
endif()
message(STATUS "debian/changelog and CHANGELOG.md agree with CMake: ${VERSION}")
