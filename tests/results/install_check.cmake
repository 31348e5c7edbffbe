# cmake --install puts both programs and their manual pages in place.
#   BUILD_DIR, PREFIX, EXE (the suffix of executables), EMULATOR (empty, or what
#   runs the programs on a build machine of another system)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE status OUTPUT_QUIET)
if(status)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(f bin/travex${EXE} bin/travexsoil${EXE} bin/travexgen${EXE} share/man/man1/travex.1 share/man/man1/travexsoil.1
    share/man/man1/travexgen.1)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
execute_process(COMMAND ${EMULATOR} ${PREFIX}/bin/travex${EXE} --version OUTPUT_VARIABLE v)
if(NOT v MATCHES "^travex [0-9]")
  message(FATAL_ERROR "the installed travex prints \"${v}\"")
endif()
