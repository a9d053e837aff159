# The pipe front end's parts: the alert queue and the session allowance on
# their own, the rendezvous and the served clients in-process on the clock
# seam. It opens no socket; as root it gives clients' pipes to other uids.
pelorin_add_test(test_server_pipes LABEL server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sessionallowance_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/alertqueue_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/piperendezvous_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pipeclients_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/pipetext_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/open_hook.cpp
  LIBS server comm)
# A test may act just before the server opens a path, and count its looks
# at names (open_hook.cpp).
target_link_options(test_server_pipes PRIVATE -Wl,--wrap=open -Wl,--wrap=lstat)
