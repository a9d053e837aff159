pelorin_add_test(test_comm_pipes LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fifo_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rendezvous_test.cpp
  LIBS comm)
