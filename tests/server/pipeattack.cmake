# The stand-in server program against other local users on its pipes: runs
# as root and drops to a uid per party, so no user-namespace runner (it maps
# one uid only); it opens no socket.
pelorin_add_test(test_server_pipeattack LABEL server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeattack_test.cpp
  LIBS server comm)
target_compile_definitions(test_server_pipeattack PRIVATE PELORIN_SERVER_PROGRAM="$<TARGET_FILE:pelorin-server>")
add_dependencies(test_server_pipeattack pelorin-server)
# Pipes left by clients killed in their handshake, against the server
# program and clients of two uids, some in pid namespaces of their own (as
# root, like the attacks above).
pelorin_add_test(test_server_pipeleftovers LABEL server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipeleftovers_test.cpp
  LIBS server comm)
target_compile_definitions(test_server_pipeleftovers PRIVATE PELORIN_SERVER_PROGRAM="$<TARGET_FILE:pelorin-server>")
add_dependencies(test_server_pipeleftovers pelorin-server)
# A test acts just after the sweep looks into a pipe (its own --wrap of openat).
target_link_options(test_server_pipeleftovers PRIVATE -Wl,--wrap=openat)
