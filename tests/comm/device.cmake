pelorin_add_test(test_comm_device LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/device_gcip_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/turnoff_test.cpp
  LIBS comm server)
