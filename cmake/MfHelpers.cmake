# mf_add_host_library(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#   One shared library per host service. They are shared, not static, because the host program and
#   the machining-features library must see one and the same registry of each service (object model,
#   error decoders, kernel), as they would inside the real host process. Headers are included by
#   folder ("sys/UString.h"), so the include root is host/.
function(mf_add_host_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/host)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE mf_warnings ${ARG_PRIVATE_DEPS})
  install(TARGETS ${name} LIBRARY DESTINATION lib)
endfunction()

# mf_add_subsystem(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#   One object library per library subsystem; all of them are linked into machining_features.
#   Include root is src/ ("foundation/Cam_Feature.h").
function(mf_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE mf_warnings ${ARG_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY MF_SUBSYSTEMS ${name})
endfunction()

# mf_add_test(NAME LABEL SOURCES ... LIBS ...)
#   One GoogleTest executable per folder under test, registered with CTest under LABEL.
function(mf_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  # Each test process gets a temporary folder of its own (tests run in parallel, one per process).
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/PerProcessTempDir.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main mf_warnings)
  target_compile_definitions(${name} PRIVATE MF_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                             MF_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()
include(GoogleTest)

# mf_add_bench(NAME SOURCES ... LIBS ...)
#   One Google Benchmark executable (bench preset; not run by CI). Include roots as for tests.
function(mf_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main
                                        mf_warnings)
endfunction()

# mf_add_fuzzer(NAME SOURCES ... LIBS ...)
#   One libFuzzer executable (fuzz preset, clang only). The sources define LLVMFuzzerTestOneInput.
function(mf_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} mf_warnings)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
