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
include(GoogleTest)

# Off where this build's programs cannot run under Wine here, or only under an
# emulator: the cases are then not even listed, which would mean running them.
option(KEYLOOM_WINE_TESTS "Register the tests that run this build's programs under Wine" ON)

# A GoogleTest program whose every case is a CTest test of its own, so that the
# summary counts cases, and a case skipped (GTEST_SKIP) shows as skipped. Under a
# cross build CTest lists and runs the cases through CMAKE_CROSSCOMPILING_EMULATOR
# (Wine), so the same lines serve both builds. LABELS "wine" marks tests that need
# Wine; RESOURCE_LOCK serialises tests that share something global (the desktop's
# keyboard, a hotkey) or depend on timing. SUFFIX, FILTER and ENVIRONMENT run a
# subset once more under other conditions.
function(keyloom_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  keyloom_discover_tests(${name} LABELS ${ARG_LABELS} RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
endfunction()

function(keyloom_discover_tests name)
  cmake_parse_arguments(ARG "" "SUFFIX;FILTER" "LABELS;RESOURCE_LOCK;ENVIRONMENT" ${ARGN})
  if(CMAKE_CROSSCOMPILING AND NOT KEYLOOM_WINE_TESTS)
    return()
  endif()
  set(labels ${ARG_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels wine)
  endif()
  # List-valued properties reach set_tests_properties whole only with their
  # separators escaped.
  list(JOIN labels "\\;" labels)
  set(properties LABELS "${labels}" TIMEOUT 300)
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  if(ARG_ENVIRONMENT)
    list(JOIN ARG_ENVIRONMENT "\\;" environment)
    list(APPEND properties ENVIRONMENT "${environment}")
  endif()
  set(filter "*")
  if(ARG_FILTER)
    set(filter ${ARG_FILTER})
  endif()
  gtest_discover_tests(${name}
    EXTRA_ARGS --gtest_brief=1
    TEST_SUFFIX "${ARG_SUFFIX}"
    TEST_FILTER "${filter}"
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${properties})
endfunction()

# Windows programs built here run under Wine, in a prefix of this build folder.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wineprefix)
endif()
