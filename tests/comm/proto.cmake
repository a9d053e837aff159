pelorin_add_test(test_comm_proto LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/transact_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/replyparsers_test.cpp
  LIBS comm)
