# The stand-in server's pipe and discovery front ends against the client's
# own halves, in two processes.
if(TARGET server)
  pelorin_add_test(test_server_frontends LABEL server NETNS
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverfrontends_test.cpp
    LIBS server comm)
endif()
