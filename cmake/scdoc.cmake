# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
# Turns a scdoc source into a roff man page: cmake -DSCDOC=... -DINPUT=... -DOUTPUT=... -P scdoc.cmake
# scdoc reads standard input and writes standard output, which execute_process connects portably.
execute_process(COMMAND ${SCDOC} INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "scdoc failed (${result}) on ${INPUT}")
endif()
