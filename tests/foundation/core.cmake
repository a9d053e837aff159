pelorin_add_test(test_foundation_core LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_test.cpp ${CMAKE_CURRENT_LIST_DIR}/event_test.cpp
  LIBS foundation)
