# The dialogs on the headless kit. Their owner speaks to the stand-in
# server's core through a real client device on a scripted channel, so every
# group crosses the same GCIP text the program sends.
pelorin_add_test(test_client_dialogs LABEL client
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/framework_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/logviewer_test.cpp
  LIBS client_dialogs server comm kit_headless client_resources)
if(TARGET kit_motif)
  pelorin_add_test(test_client_dialogs_motif LABEL client DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_motif_test.cpp
    LIBS client_dialogs server comm kit_motif client_resources testsupport_x)
  target_compile_definitions(test_client_dialogs_motif PRIVATE
    DIALOG_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
    EVENT_NAMES_FILE="${CMAKE_SOURCE_DIR}/server/eventnames.ini")
endif()
# The dialogs in xpelorin against the stand-in server program.
if(TARGET kit_motif AND TARGET pelorin-server AND TARGET client_app)
  pelorin_add_test(test_client_dialogs_e2e LABEL client NETNS DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs_e2e_test.cpp
    LIBS client_app client_windows client_dialogs kit_motif comm)
  target_compile_definitions(test_client_dialogs_e2e PRIVATE
    PELORIN_SERVER_PATH="$<TARGET_FILE:pelorin-server>"
    CLIENT_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(test_client_dialogs_e2e pelorin-server)
endif()

# The UPS settings dialogs, the users and pager-services editors and the
# event-actions editor, on the same harness.
pelorin_add_test(test_client_settings_dialogs LABEL client
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/upssettings_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/editors_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/eventactions_test.cpp
  LIBS client_dialogs server comm kit_headless client_resources)
if(TARGET kit_motif AND TARGET pelorin-server AND TARGET client_app)
  pelorin_add_test(test_client_settings_dialogs_e2e LABEL client NETNS DISPLAY
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_dialogs_e2e_test.cpp
    LIBS client_app client_windows client_dialogs kit_motif comm)
  target_compile_definitions(test_client_settings_dialogs_e2e PRIVATE
    PELORIN_SERVER_PATH="$<TARGET_FILE:pelorin-server>"
    CLIENT_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
    EVENT_NAMES_FILE="${CMAKE_SOURCE_DIR}/server/eventnames.ini")
  add_dependencies(test_client_settings_dialogs_e2e pelorin-server)
endif()
