# Every fuzz target's corpus (fuzz/corpus/<name>/, crash and slow inputs
# included once they are added there) is replayed as a test of the normal
# build: fuzz_replay_<name> runs the target's LLVMFuzzerTestOneInput over
# each file through fuzz/replay.cpp, without libFuzzer. Included from
# tests/CMakeLists.txt; labels "unit" and "fuzz".
set(CALVANE_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)

# The template target reads its input through clang's FuzzedDataProvider, a
# header-only class that ships with clang (Debian: libclang-common-14-dev).
# A copy in the build tree serves any compiler without clang's own headers.
file(GLOB CALVANE_FDP_CANDIDATES /usr/lib/llvm-*/lib/clang/*/include/fuzzer/FuzzedDataProvider.h)
set(CALVANE_FDP_DIR ${PROJECT_BINARY_DIR}/fuzz-include)
if(CALVANE_FDP_CANDIDATES)
  list(GET CALVANE_FDP_CANDIDATES 0 fdp)
  configure_file(${fdp} ${CALVANE_FDP_DIR}/fuzzer/FuzzedDataProvider.h COPYONLY)
endif()

include(${CALVANE_FUZZ_DIR}/Targets.cmake)
foreach(name IN LISTS CALVANE_FUZZ_TARGETS)
  if(name STREQUAL "template" AND NOT CALVANE_FDP_CANDIDATES)
    message(WARNING "clang's fuzzer/FuzzedDataProvider.h not found (install clang): "
                    "the template corpus is not replayed")
    continue()
  endif()
  add_executable(fuzz_replay_${name} ${CALVANE_FUZZ_DIR}/${name}.cpp ${CALVANE_FUZZ_DIR}/replay.cpp)
  target_link_libraries(fuzz_replay_${name} PRIVATE Calvane::calvane)
  target_include_directories(fuzz_replay_${name} PRIVATE ${CALVANE_FUZZ_DIR} ${PROJECT_SOURCE_DIR}/tests
                             ${CALVANE_FDP_DIR})
  target_compile_options(fuzz_replay_${name} PRIVATE -Wall -Wextra)
  add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} ${CALVANE_FUZZ_DIR}/corpus/${name})
  set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS "unit;fuzz" TIMEOUT 600)
endforeach()
