# xpelorin over the pipes on the Motif backend under Xvfb, as one user, while
# another local user attacks its pipes: runs as root and drops to a uid per
# party, so no user-namespace runner (it maps one uid only); no socket.
if(TARGET kit_motif AND TARGET pelorin-server)
  pelorin_add_test(test_client_pipeattack_e2e LABEL client DISPLAY
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pipeattack_e2e_test.cpp
    LIBS client_app client_windows kit_motif server comm)
  target_compile_definitions(test_client_pipeattack_e2e PRIVATE
    PELORIN_SERVER_PROGRAM="$<TARGET_FILE:pelorin-server>")
  add_dependencies(test_client_pipeattack_e2e pelorin-server)
endif()
