# The windows layer on the headless kit; the main window on Motif under Xvfb.
pelorin_add_test(test_client_windows LABEL client
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qorwindow_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/fields_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/bargraph_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/bridgewindow_test.cpp
  LIBS client_windows kit_headless client_resources)
if(TARGET kit_motif)
  pelorin_add_test(test_client_windows_motif LABEL client
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bridgewindow_motif_test.cpp
    LIBS client_windows kit_motif client_resources testsupport_x DISPLAY)
  target_compile_definitions(test_client_windows_motif PRIVATE
    WINDOWS_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()
