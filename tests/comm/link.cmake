# The client link: device, alert loop, login and controllers. The unit
# cases run in-process; the end-to-end cases run the stand-in server
# program as a child, on the loopback of a private network namespace.
pelorin_add_test(test_comm_link LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/login_test.cpp
  LIBS server comm)
if(TARGET pelorin-server)
  pelorin_add_test(test_comm_link_e2e LABEL comm NETNS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_e2e_test.cpp
    LIBS comm)
  target_compile_definitions(test_comm_link_e2e PRIVATE PELORIN_SERVER_PATH="$<TARGET_FILE:pelorin-server>")
  add_dependencies(test_comm_link_e2e pelorin-server)
  # The link against a scripted server that misbehaves on purpose.
  pelorin_add_test(test_comm_link_hostile LABEL comm NETNS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/link_hostile_test.cpp
    LIBS server comm)
  target_compile_definitions(test_comm_link_hostile PRIVATE PELORIN_SERVER_PATH="$<TARGET_FILE:pelorin-server>")
  add_dependencies(test_comm_link_hostile pelorin-server)
endif()
