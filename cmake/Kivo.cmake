# Build settings and helpers shared by every folder.

add_compile_options(-Wall -Wextra)

# ccache takes units that read precompiled headers only when told to trust them. With the paths it
# hashes made relative to the sources, it also serves a clone in another folder the units outside
# unity batches (CMake names a batch's sources by their full path, so those hit in the same folder).
foreach(language C CXX)
    if(CMAKE_${language}_COMPILER_LAUNCHER MATCHES "ccache$")
        set(CMAKE_${language}_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
            CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
            ${CMAKE_${language}_COMPILER_LAUNCHER})
    endif()
endforeach()
# mold links the large test programs several times faster than the system's default linker.
find_program(KIVO_MOLD mold)
if(KIVO_MOLD)
    add_link_options(-fuse-ld=mold)
endif()
if(KIVO_WERROR)
    add_compile_options(-Werror)
endif()
if(KIVO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
if(KIVO_SANITIZE_THREADS)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(KIVO_FUZZ)
    # Undefined behaviour ends the run like a crash, so its input is kept too.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# kivo_add_tests(<target> LABEL <top folder> SOURCES <files...> LIBS <libraries...> [FIXTURES <names...>]
#                [SHARDS <n>])
# One GoogleTest executable whose cases are registered with ctest under the given label, each
# requiring the named ctest fixtures when given. Where the program is registered whole
# (KIVO_TEST_CASES_APART off), SHARDS splits a long one into that many ctest tests, so that it does
# not hold up the run's end alone. Tests make and inspect devices, so they
# reach the layer's insides as well as what they test.
function(kivo_add_tests target)
    cmake_parse_arguments(ARG "" "LABEL;SHARDS" "SOURCES;LIBS;FIXTURES" ${ARGN})
    if(NOT KIVO_TESTS)
        return()
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    set_target_properties(${target} PROPERTIES KIVO_TEST_PROGRAM ON)
    # By label, so that a build can make the tests of some folders only (threaded_tests).
    set_property(GLOBAL APPEND PROPERTY KIVO_TEST_TARGETS_${ARG_LABEL} ${target})
    # FIXTURES names the ctest fixtures (FIXTURES_SETUP tests) every test of the target needs.
    set(fixtures "")
    if(ARG_FIXTURES)
        set(fixtures FIXTURES_REQUIRED ${ARG_FIXTURES})
    endif()
    # A case apart that skips shows as skipped; a whole program would pass with one case skipped
    # inside it, so there a skip fails the program: what it did not check was not checked.
    set(skipped "\\[  SKIPPED \\]")
    if(KIVO_TEST_CASES_APART)
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            # Listing a sanitized test program on a loaded machine can take longer than the default 5 s.
            DISCOVERY_TIMEOUT 60
            PROPERTIES LABELS ${ARG_LABEL} ${fixtures})
    elseif(ARG_SHARDS)
        math(EXPR last "${ARG_SHARDS} - 1")
        foreach(shard RANGE ${last})
            add_test(NAME ${target}.${shard} COMMAND ${target})
            set_tests_properties(${target}.${shard} PROPERTIES LABELS ${ARG_LABEL} ${fixtures}
                FAIL_REGULAR_EXPRESSION "${skipped}" ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
        endforeach()
    else()
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} ${fixtures} FAIL_REGULAR_EXPRESSION "${skipped}")
    endif()
endfunction()

# kivo_add_fuzzer(<target> SOURCES <files...> LIBS <libraries...> CORPUS <folder> [OPTIONS <flags...>])
# OPTIONS are libFuzzer flags fuzz/run-all.sh gives the target after its own defaults (a shorter
# -timeout, a smaller -malloc_limit_mb), so they take their place.
function(kivo_add_fuzzer target)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS;OPTIONS" ${ARGN})
    if(NOT KIVO_FUZZ)
        return()
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    string(JOIN " " options ${ARG_OPTIONS})
    set_property(GLOBAL APPEND PROPERTY KIVO_FUZZERS "${target}|${ARG_CORPUS}|${options}")
endfunction()

# kivo_precompile_headers()
# Called once every target is defined. Every C++ target reads precompiled headers made once a
# build by one of three donors: the standard library for the libraries (position-independent
# code), the same for the programs (position-independent executables: the compiler takes a
# precompiled header only under the flags it was made with), and the standard library with
# GoogleTest for the test programs, whose headers cost more than most test files themselves.
# CMake compiles each unit with -Winvalid-pch, which says so when a unit cannot take its donor's
# header (an error under KIVO_WERROR).
function(kivo_precompile_headers)
    if(NOT KIVO_PCH)
        return()
    endif()
    set(standard_headers
        <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
        <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <span>
        <sstream> <string> <string_view> <utility> <vector>)
    set(donor_source ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
    add_library(kivo_pch_library OBJECT ${donor_source})
    target_precompile_headers(kivo_pch_library PRIVATE ${standard_headers})
    add_library(kivo_pch_program OBJECT ${donor_source})
    set_target_properties(kivo_pch_program PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(kivo_pch_program PRIVATE -fPIE)
    target_precompile_headers(kivo_pch_program PRIVATE ${standard_headers})
    if(KIVO_TESTS)
        add_library(kivo_pch_test OBJECT ${donor_source})
        set_target_properties(kivo_pch_test PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(kivo_pch_test PRIVATE -fPIE)
        target_link_libraries(kivo_pch_test PRIVATE GTest::gtest GTest::gmock)
        target_precompile_headers(kivo_pch_test PRIVATE ${standard_headers} <gtest/gtest.h> <gmock/gmock.h>)
    endif()

    kivo_targets_below(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        # A target that hides its symbols (a plug-in with its own export set) reads its headers
        # itself: the donors' headers were compiled with the default visibility.
        get_target_property(no_pch ${target} DISABLE_PRECOMPILE_HEADERS)
        get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR target MATCHES "^kivo_pch_" OR no_pch OR visibility)
            continue()
        endif()
        get_target_property(is_test ${target} KIVO_TEST_PROGRAM)
        if(is_test)
            set(donor kivo_pch_test)
        elseif(type STREQUAL "EXECUTABLE")
            set(donor kivo_pch_program)
        else()
            set(donor kivo_pch_library)
        endif()
        target_precompile_headers(${target} REUSE_FROM ${donor})
    endforeach()
endfunction()

# kivo_targets_below(<folder> <result variable>): every target defined in the folder and below.
function(kivo_targets_below folder result)
    get_property(found DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(subfolder IN LISTS subfolders)
        kivo_targets_below(${subfolder} below)
        list(APPEND found ${below})
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()
