pelorin_add_test(test_server_core LABEL server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/servercore_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/objects_test.cpp
  LIBS server)
target_compile_definitions(test_server_core PRIVATE
  EVENT_NAMES_FILE="${CMAKE_SOURCE_DIR}/server/eventnames.ini")
pelorin_add_test(test_server_program LABEL server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp)
target_compile_definitions(test_server_program PRIVATE PELORIN_SERVER_PROGRAM="$<TARGET_FILE:pelorin-server>")
add_dependencies(test_server_program pelorin-server)
