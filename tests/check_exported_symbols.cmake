# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
# Fails unless the library's dynamic symbol table defines exactly the five members of Tavren.
execute_process(COMMAND nm -D --defined-only -C ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
    # "address type name"; absolute symbols (type A) are the linker's version markers.
    if(line MATCHES "^[0-9a-f]+ ([A-Za-z]) (.*)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
        list(APPEND found "${CMAKE_MATCH_2}")
    endif()
endforeach()
list(SORT found)

set(expected
    "Tavren::operator=(Tavren&&)"
    "Tavren::operator=(Tavren const&)"
    "Tavren::parse(QString const&)"
    "Tavren::transContentAsList(QVariant const&)"
    "Tavren::verify(QString const&)"
)
list(SORT expected)
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " found_text "${found}")
    message(FATAL_ERROR "exported symbols differ from Tavren's five members:\n  ${found_text}")
endif()
message(STATUS "exports exactly: ${found}")
