pelorin_add_test(test_foundation_time LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/datetime_test.cpp ${CMAKE_CURRENT_LIST_DIR}/scheduler_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/timer_test.cpp
  LIBS foundation)
