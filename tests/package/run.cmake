# SPDX-FileCopyrightText: 2026 The Tavren developers
# SPDX-License-Identifier: MIT
# Installs the built project into a fresh prefix, then builds and runs the consumer against it,
# once through find_package and once through pkg-config.
set(work ${WORK_DIR})
set(prefix ${work}/prefix)
file(REMOVE_RECURSE ${work})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${result}): ${command}")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work}/cmake-consumer -DCMAKE_PREFIX_PATH=${prefix}
    -DTAVREN_VERSION=${VERSION}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_CXX_FLAGS=${CXX_FLAGS})
run(${CMAKE_COMMAND} --build ${work}/cmake-consumer)
run(${work}/cmake-consumer/consumer)

file(GLOB_RECURSE pc_files ${prefix}/*/tavren.pc)
list(GET pc_files 0 pc_file)
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
execute_process(COMMAND pkg-config --cflags --libs tavren
    OUTPUT_VARIABLE pc_flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know tavren")
endif()
execute_process(COMMAND pkg-config --modversion tavren OUTPUT_VARIABLE pc_version
    OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "tavren.pc says version ${pc_version}, the project ${VERSION}")
endif()
# The paths are written cleanly and lead into the prefix wherever it was installed.
foreach(variable_and_path IN ITEMS "libdir=${pc_dir}/.." "includedir=${prefix}/include/tavren")
    string(REPLACE "=" ";" variable_and_path "${variable_and_path}")
    list(GET variable_and_path 0 variable)
    list(GET variable_and_path 1 expected)
    execute_process(COMMAND pkg-config --variable=${variable} tavren
        OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${value}" real_value)
    file(REAL_PATH "${expected}" real_expected)
    if(value MATCHES "//" OR NOT real_value STREQUAL real_expected)
        message(FATAL_ERROR "tavren.pc's ${variable} is '${value}', not a clean path to ${expected}")
    endif()
endforeach()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
separate_arguments(extra_flags UNIX_COMMAND "${CXX_FLAGS}")
# Qt is built for position-independent code, so its users compile with -fPIC.
run(${CXX_COMPILER} -std=c++17 -fPIC ${extra_flags} ${SOURCE_DIR}/consumer.cpp ${pc_flags}
    -o ${work}/pc-consumer)
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib:${pc_dir}/..)
run(${work}/pc-consumer)

# A qmake project, as docs/install.md shows it; qmake comes with Qt's development package.
find_program(QMAKE NAMES qmake6 qmake)
if(QMAKE)
    run(${QMAKE} ${SOURCE_DIR}/consumer.pro -o ${work}/qmake-consumer/Makefile
        QMAKE_CXX=${CXX_COMPILER} QMAKE_LINK=${CXX_COMPILER} "QMAKE_CXXFLAGS+=${CXX_FLAGS}"
        "QMAKE_LFLAGS+=${CXX_FLAGS}")
    run(make -C ${work}/qmake-consumer)
    # It finds the library by its run path alone.
    unset(ENV{LD_LIBRARY_PATH})
    run(${work}/qmake-consumer/qmake-consumer)
else()
    message(STATUS "no qmake: the qmake project is not built")
endif()
