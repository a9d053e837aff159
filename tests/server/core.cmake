pelorin_add_test(test_server_core LABEL server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/servercore_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/objects_test.cpp
  LIBS server)
