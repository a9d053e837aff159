pelorin_add_test(test_foundation_utils LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/utils_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rlock_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/system_test.cpp
  LIBS foundation_utils)
