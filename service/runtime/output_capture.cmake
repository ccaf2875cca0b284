# Output capture and log rotation, added to the service runtime library.
target_sources(service_runtime PRIVATE ${CMAKE_CURRENT_LIST_DIR}/output_capture.cpp)
