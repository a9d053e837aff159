# The stand-in server program against hostile peers, and its TCP front end
# in-process on the clock seam; both in a private network namespace.
pelorin_add_test(test_server_hostile LABEL server NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hostile_test.cpp
  LIBS comm)
target_compile_definitions(test_server_hostile PRIVATE PELORIN_SERVER_PROGRAM="$<TARGET_FILE:pelorin-server>")
add_dependencies(test_server_hostile pelorin-server)
pelorin_add_test(test_server_tcpfront LABEL server NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcpfront_test.cpp
  LIBS server)
# The server program's start-up where it cannot work as asked.
pelorin_add_test(test_server_startup LABEL server NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
  LIBS comm)
target_compile_definitions(test_server_startup PRIVATE PELORIN_SERVER_PROGRAM="$<TARGET_FILE:pelorin-server>"
  RUN_SCRIPT="${CMAKE_SOURCE_DIR}/scripts/run.sh")
add_dependencies(test_server_startup pelorin-server)
