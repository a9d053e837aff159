# Installs the build into a scratch prefix (a product directory) and checks
# that each serial program lands at its top, where the turn-off script runs
# cutpower.
# -DBUILD=<build tree> -DPREFIX=<scratch prefix>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(program cutpower eetune portpoke linewatchd)
  set(path ${PREFIX}/${program})
  if(NOT EXISTS ${path} OR IS_DIRECTORY ${path})
    message(FATAL_ERROR "${path} was not installed")
  endif()
  execute_process(COMMAND test -x ${path} RESULT_VARIABLE notExecutable)
  if(notExecutable)
    message(FATAL_ERROR "${path} is not executable")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
