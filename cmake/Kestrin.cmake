# Project-wide compiler settings, applied per target so that imported
# libraries (GoogleTest) keep their own.

set(KESTRIN_WARNINGS -Wall -Wextra)
set(KESTRIN_SANITIZER_FLAGS)
if(KESTRIN_SANITIZE)
  list(APPEND KESTRIN_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
       -fno-sanitize-recover=undefined)
endif()
if(KESTRIN_FUZZ)
  list(APPEND KESTRIN_SANITIZER_FLAGS -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
endif()

# The invariant checks of core/validate.h run in the checked builds (dev and
# fuzz) and compile to nothing elsewhere.
set(KESTRIN_VALIDATE_DEFINITIONS)
if(KESTRIN_SANITIZE OR KESTRIN_FUZZ)
  list(APPEND KESTRIN_VALIDATE_DEFINITIONS KESTRIN_VALIDATE_INVARIANTS=1)
endif()

# Common settings for every target of the project.
function(kestrin_target_defaults target)
  target_compile_options(${target} PRIVATE ${KESTRIN_WARNINGS} ${KESTRIN_SANITIZER_FLAGS})
  target_link_options(${target} PRIVATE ${KESTRIN_SANITIZER_FLAGS})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${target} PUBLIC ${KESTRIN_VALIDATE_DEFINITIONS})
  if(KESTRIN_SANITIZE OR KESTRIN_FUZZ)
    target_compile_definitions(${target} PUBLIC KESTRIN_ASAN=1)
  endif()
endfunction()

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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
