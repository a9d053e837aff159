# The application, the task window, its menus and the connect dialogue on
# the headless kit over a scripted link.
pelorin_add_test(test_client_app LABEL client
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frontend_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/connect_test.cpp
  LIBS client_app server client_windows kit_headless client_resources)

# The real application on the Motif backend under Xvfb against the stand-in
# server program in a private network namespace.
if(TARGET kit_motif AND TARGET pelorin-server)
  pelorin_add_test(test_client_e2e LABEL client NETNS DISPLAY
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xpelorin_e2e_test.cpp
    LIBS client_app client_windows kit_motif comm)
  target_compile_definitions(test_client_e2e PRIVATE
    PELORIN_SERVER_PATH="$<TARGET_FILE:pelorin-server>"
    CLIENT_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(test_client_e2e pelorin-server)
endif()
