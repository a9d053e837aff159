pelorin_add_test(test_comm_gcip LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gcip_test.cpp
  LIBS comm)
pelorin_add_test(test_comm_partables LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/partables_test.cpp
  LIBS comm)
