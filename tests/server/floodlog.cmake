# Floods from many addresses against the error log: failed logins on the
# clock seam, and the server program in a private network namespace.
pelorin_add_test(test_server_floodlog LABEL server NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/floodlog_test.cpp
  LIBS server)
target_compile_definitions(test_server_floodlog PRIVATE PELORIN_SERVER_PROGRAM="$<TARGET_FILE:pelorin-server>")
add_dependencies(test_server_floodlog pelorin-server)
