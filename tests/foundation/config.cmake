pelorin_add_test(test_foundation_ini LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/inilines_test.cpp ${CMAKE_CURRENT_LIST_DIR}/inifile_test.cpp
  LIBS foundation)
pelorin_add_test(test_foundation_config LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keytable_test.cpp ${CMAKE_CURRENT_LIST_DIR}/configmgr_test.cpp
  LIBS foundation)
pelorin_add_test(test_foundation_files LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_test.cpp ${CMAKE_CURRENT_LIST_DIR}/logfile_test.cpp
  LIBS foundation)
pelorin_add_test(test_foundation_logs LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/logs_test.cpp ${CMAKE_CURRENT_LIST_DIR}/mainapp_test.cpp
  LIBS foundation)
pelorin_add_test(test_foundation_ratedlog LABEL foundation
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ratedlog_test.cpp
  LIBS foundation)
