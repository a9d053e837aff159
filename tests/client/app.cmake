# The application, the task window, its menus and the connect dialogue on
# the headless kit over a scripted link.
pelorin_add_test(test_client_app LABEL client
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frontend_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/connect_test.cpp
  LIBS client_app server client_windows kit_headless client_resources)
