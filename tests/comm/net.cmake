pelorin_add_test(test_comm_packet LABEL comm
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/packet_test.cpp
  LIBS comm)
pelorin_add_test(test_comm_address LABEL comm NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/address_test.cpp
  LIBS comm)
pelorin_add_test(test_comm_socket LABEL comm NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/socket_test.cpp
  LIBS comm)
pelorin_add_test(test_comm_socketconfig LABEL comm NETNS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/socketconfig_test.cpp
  LIBS comm)
