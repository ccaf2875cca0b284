# The service runtime's pure decisions: status records, launcher command lines, the
# supervision and stop tables. Free of system headers; included by the runtime's own
# CMakeLists.txt and, in the native build, by the runtime's tests.
set(runtime_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(service_runtime_rules STATIC
  ${runtime_dir}/launcher_command_line.cpp
  ${runtime_dir}/restart_policy.cpp
  ${runtime_dir}/status_rules.cpp
  ${runtime_dir}/supervision_rules.cpp)
target_include_directories(service_runtime_rules PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(service_runtime_rules PUBLIC service_admin_rules)

zandrel_add_test(NAME service_runtime_rules_test
  SOURCES ${runtime_dir}/launcher_command_line_test.cpp
          ${runtime_dir}/restart_policy_test.cpp
          ${runtime_dir}/status_rules_test.cpp
          ${runtime_dir}/supervision_rules_test.cpp
  LIBS service_runtime_rules)

# libFuzzer target for the command-line builder: cmake -DZANDREL_FUZZ=ON with clang.
if(ZANDREL_FUZZ)
  add_executable(launcher_command_line_fuzzer ${runtime_dir}/launcher_command_line_fuzzer.cpp)
  target_compile_options(launcher_command_line_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(launcher_command_line_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(launcher_command_line_fuzzer PRIVATE service_runtime_rules)
endif()
