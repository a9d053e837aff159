pelorin_add_test(test_comm_serova LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simpleprotocol_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/serova_test.cpp
  LIBS comm)
pelorin_add_test(test_comm_serial LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serialdev_test.cpp
  LIBS comm)
pelorin_add_test(test_comm_serial_pty LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/serial_pty_test.cpp
  LIBS comm)
pelorin_add_test(test_comm_schedule LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdownevent_test.cpp
  LIBS comm)
