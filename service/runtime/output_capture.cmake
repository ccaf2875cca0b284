# Output capture and log rotation. Its decisions (output_capture_rules) are built and
# tested in both trees: on Windows this file is included by the service runtime, in the
# native build by tests/service_capture. The Windows part joins the service runtime.
set(capture_dir ${CMAKE_CURRENT_LIST_DIR})
if(NOT TARGET output_capture_rules)
  add_library(output_capture_rules STATIC ${capture_dir}/output_capture_rules.cpp)
  target_include_directories(output_capture_rules PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(output_capture_rules PUBLIC service_admin_rules)
  zandrel_add_test(NAME output_capture_rules_test
    SOURCES ${capture_dir}/output_capture_rules_test.cpp
    LIBS output_capture_rules)
endif()

if(TARGET service_runtime)
  target_sources(service_runtime PRIVATE
    ${capture_dir}/output_capture.cpp ${capture_dir}/log_rotation.cpp)
  target_link_libraries(service_runtime PUBLIC output_capture_rules)
endif()
