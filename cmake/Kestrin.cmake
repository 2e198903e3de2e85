# Project-wide compiler settings, applied per target so that imported
# libraries (GoogleTest) keep their own.

set(KESTRIN_WARNINGS -Wall -Wextra)
set(KESTRIN_SANITIZER_FLAGS)
if(KESTRIN_SANITIZE)
  list(APPEND KESTRIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=undefined)
endif()
if(KESTRIN_FUZZ)
  # Undefined behaviour stops a fuzz run as it stops a test of the dev preset.
  list(APPEND KESTRIN_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=undefined)
endif()

# The invariant checks of core/validate.h run in the checked builds (dev and
# fuzz) and compile to nothing elsewhere.
set(KESTRIN_VALIDATE_DEFINITIONS)
if(KESTRIN_SANITIZE OR KESTRIN_FUZZ)
  list(APPEND KESTRIN_VALIDATE_DEFINITIONS KESTRIN_VALIDATE_INVARIANTS=1)
endif()

# lld (Debian's, scripts/packages) links the sanitizer-instrumented test
# executables with their debug information several times faster than BFD ld.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KESTRIN_HAVE_LLD)
if(NOT KESTRIN_HAVE_LLD)
  message(FATAL_ERROR "lld is missing: scripts/test installs it (scripts/packages)")
endif()
set(KESTRIN_LINK_FLAGS -fuse-ld=lld)

# Test executables are linked as fixed-position programs: ctest starts one per
# test, and a position-independent one spends most of its start-up applying
# its relocations (over 600,000 in drawing_tests under the sanitizers).
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)

set(KESTRIN_LIBRARY_UNITY_BATCH 8 CACHE STRING "Library sources compiled together in one unity batch (0: one by one)")

# Common settings for every target of the project.
function(kestrin_target_defaults target)
  # Library sources share most of their headers (the stand-in's API, the
  # framework's classes, the standard library): compiled a few at a time, each
  # header is parsed once per batch. Names at file scope of a library source
  # must therefore be unique within its target.
  get_target_property(type ${target} TYPE)
  if(KESTRIN_LIBRARY_UNITY_BATCH GREATER 0 AND type MATCHES "^(STATIC|SHARED)_LIBRARY$")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTRIN_LIBRARY_UNITY_BATCH})
  endif()
  target_compile_options(${target} PRIVATE ${KESTRIN_WARNINGS} ${KESTRIN_SANITIZER_FLAGS})
  target_link_options(${target} PRIVATE ${KESTRIN_SANITIZER_FLAGS} ${KESTRIN_LINK_FLAGS})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${target} PUBLIC ${KESTRIN_VALIDATE_DEFINITIONS})
  if(KESTRIN_SANITIZE OR KESTRIN_FUZZ)
    target_compile_definitions(${target} PUBLIC KESTRIN_ASAN=1)
  endif()
endfunction()

# The GoogleTest headers, precompiled once for every test executable: they
# are compiled with the same options, and the definitions that differ between
# the executables (KESTRIN_TEST_DATA_DIR, ...) do not appear in the headers.
function(kestrin_test_headers)
  if(TARGET kestrin_test_headers)
    return()
  endif()
  file(WRITE "${CMAKE_BINARY_DIR}/kestrin_test_headers.cpp" "// Carries the precompiled test headers.\n")
  add_library(kestrin_test_headers OBJECT "${CMAKE_BINARY_DIR}/kestrin_test_headers.cpp")
  kestrin_target_defaults(kestrin_test_headers)
  set_target_properties(kestrin_test_headers PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_link_libraries(kestrin_test_headers PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(kestrin_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

set(KESTRIN_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled together in one unity batch")

# kestrin_add_tests(<name> LIBS <libs...>): one GoogleTest executable per folder,
# built from every tests/*.cpp of the calling folder and registered with CTest.
function(kestrin_add_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  add_executable(${name} ${sources})
  kestrin_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} kestrin_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    KESTRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTRIN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    KESTRIN_BIN_DIR="${KESTRIN_BIN_DIR}"
    KESTRIN_RESOURCE_FILE="${KESTRIN_RESOURCE_FILE}")
  # Tests may read the compiled resource file (tools/ builds it).
  add_dependencies(${name} kestrin_resources)
  # Test sources are many small files over the same heavy headers: compiled a
  # few at a time (unity batches) over precompiled GoogleTest headers, each
  # header is parsed and its templates instantiated once per batch instead of
  # once per file. Names at file scope of a test source must therefore be
  # unique within its folder.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KESTRIN_TEST_UNITY_BATCH}
                        POSITION_INDEPENDENT_CODE OFF)
  kestrin_test_headers()
  target_precompile_headers(${name} REUSE_FROM kestrin_test_headers)
  # Says so should the compiler ever refuse the shared headers (and parse them again).
  target_compile_options(${name} PRIVATE -Winvalid-pch)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
