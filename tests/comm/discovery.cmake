pelorin_add_test(test_comm_discovery LABEL comm NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/discovery_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/saltcost_test.cpp
  LIBS comm)
