# Build settings and helpers shared by every folder.

add_compile_options(-Wall -Wextra)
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
# reach the layer's insides (kivo_layer) as well as what they test.
function(kivo_add_tests target)
    cmake_parse_arguments(ARG "" "LABEL;SHARDS" "SOURCES;LIBS;FIXTURES" ${ARGN})
    if(NOT KIVO_TESTS)
        return()
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} kivo_layer GTest::gtest GTest::gmock GTest::gtest_main)
    # By label, so that a build can make the tests of some folders only (threaded_tests).
    set_property(GLOBAL APPEND PROPERTY KIVO_TEST_TARGETS_${ARG_LABEL} ${target})
    # FIXTURES names the ctest fixtures (FIXTURES_SETUP tests) every test of the target needs.
    set(fixtures "")
    if(ARG_FIXTURES)
        set(fixtures FIXTURES_REQUIRED ${ARG_FIXTURES})
    endif()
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
                ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
        endforeach()
    else()
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES LABELS ${ARG_LABEL} ${fixtures})
    endif()
endfunction()

# kivo_add_fuzzer(<target> SOURCES <files...> LIBS <libraries...> CORPUS <folder>)
function(kivo_add_fuzzer target)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
    if(NOT KIVO_FUZZ)
        return()
    endif()
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} kivo_layer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY KIVO_FUZZERS "${target}|${ARG_CORPUS}")
endfunction()
