# zandrel_add_fuzzer(NAME name SOURCES ... LIBS ...)
# One fuzz harness (it defines LLVMFuzzerTestOneInput), built twice over:
# - with ZANDREL_FUZZ, a libFuzzer executable <name>; dev.sh fuzz runs it on its corpus;
# - in the ordinary native build, <name>_replay, the same harness with a plain main that
#   runs every file of the corpus once, registered as the test <name>_corpus.
# The corpus is fuzz_corpus/<name>/ beside the harness: the seeds, and in crashes/ the
# inputs that once broke something, kept as regressions. Windows builds neither.
if(ZANDREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZANDREL_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # The list dev.sh reads: one "<name> <corpus directory>" line per target.
  set(ZANDREL_FUZZ_TARGETS_FILE ${CMAKE_BINARY_DIR}/fuzz_targets.txt)
  file(WRITE ${ZANDREL_FUZZ_TARGETS_FILE} "")
endif()

function(zandrel_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(WIN32)
    return()
  endif()
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus/${F_NAME})
  if(ZANDREL_FUZZ)
    add_executable(${F_NAME} ${F_SOURCES})
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
    file(APPEND ${ZANDREL_FUZZ_TARGETS_FILE} "${F_NAME} ${corpus}\n")
  else()
    add_executable(${F_NAME}_replay ${F_SOURCES})
    target_link_libraries(${F_NAME}_replay PRIVATE ${F_LIBS} zandrel_fuzz_replay)
    add_test(NAME ${F_NAME}_corpus COMMAND ${F_NAME}_replay ${corpus})
    set_tests_properties(${F_NAME}_corpus PROPERTIES TIMEOUT 600 LABELS fuzz_corpus)
  endif()
endfunction()
