# GoogleTest: the host build uses Debian's packaged library; a cross build compiles
# Debian's sources with the same toolchain so the tests link statically like the program.
if(CMAKE_CROSSCOMPILING)
  set(GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# Off where this build's programs cannot run under Wine here, or only under an
# emulator: then only the checks that read the built files back are registered.
option(KEYLOOM_WINE_TESTS "Register the tests that run this build's programs under Wine" ON)

# A target that only the Wine tests use: a cross build whose tests do not run here
# builds it only when asked.
function(keyloom_test_only target)
  if(CMAKE_CROSSCOMPILING AND NOT KEYLOOM_WINE_TESTS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
endfunction()

# GoogleTest and the headers most tests read, parsed once per build for every test
# program rather than once per test source.
add_library(keyloom_test_headers OBJECT ${PROJECT_SOURCE_DIR}/tests/common/PrecompiledHeaders.cpp)
target_link_libraries(keyloom_test_headers PRIVATE GTest::gtest)
set(keyloom_test_header_list <gtest/gtest.h> <algorithm> <cstdint> <optional> <string> <string_view> <vector>)
if(WIN32)
  list(APPEND keyloom_test_header_list <windows.h>)
endif()
target_precompile_headers(keyloom_test_headers PRIVATE ${keyloom_test_header_list})
keyloom_test_only(keyloom_test_headers)

# A GoogleTest program run by CTest. Under a cross build CTest runs it through
# CMAKE_CROSSCOMPILING_EMULATOR (Wine), so the same lines serve both builds. Each run
# writes its cases' results to NAME.xml beside the program, which the test command
# counts, so that a case skipped (GTEST_SKIP) shows as skipped. LABELS "wine" marks
# tests that need Wine; RESOURCE_LOCK serialises tests that share something global
# (the desktop's keyboard, a hotkey) or depend on timing. SHARDS N splits a long
# program into N runs, NAME_1 to NAME_N, with GoogleTest's own sharding, so that each
# run keeps the same time bound wherever the suite grows or the host is slow.
function(keyloom_add_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBRARIES;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  keyloom_test_only(${name})
  target_precompile_headers(${name} REUSE_FROM keyloom_test_headers)
  if(NOT ARG_SHARDS)
    keyloom_add_test_run(${name} ${name} LABELS ${ARG_LABELS} RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    keyloom_add_test_run(${name}_${number} ${name} LABELS ${ARG_LABELS} RESOURCE_LOCK ${ARG_RESOURCE_LOCK}
      ENVIRONMENT GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index})
  endforeach()
endfunction()

# A run of the GoogleTest program PROGRAM as the test NAME, with FILTER choosing its
# cases and ENVIRONMENT set, for running a subset again under other conditions. Each
# run has 600 s: the slowest host kind (32-bit code emulated, 2 cores, builds beside)
# takes about a third of that for the longest run.
function(keyloom_add_test_run name program)
  cmake_parse_arguments(ARG "" "FILTER" "LABELS;RESOURCE_LOCK;ENVIRONMENT" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND NOT KEYLOOM_WINE_TESTS)
    return()
  endif()
  set(filter "*")
  if(ARG_FILTER)
    set(filter ${ARG_FILTER})
  endif()
  add_test(NAME ${name} COMMAND ${program} --gtest_brief=1 --gtest_filter=${filter} --gtest_output=xml:${name}.xml)
  set(labels ${ARG_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels wine)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600)
  if(CMAKE_CROSSCOMPILING)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
  endif()
  if(ARG_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# Windows programs built here run under Wine, in a prefix of this build folder. Once
# the tests that use it are over, its Wine processes and virtual display end: left
# running, those of a build folder deleted later would stay for good.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix)
  if(KEYLOOM_WINE_TESTS)
    add_test(NAME wine_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-stop ${CMAKE_BINARY_DIR}/wineprefix)
    set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine_prefix LABELS wine)
  endif()
endif()
