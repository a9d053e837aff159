pelorin_add_test(test_server_testhooks LABEL server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/testhooks_test.cpp
  LIBS server)
