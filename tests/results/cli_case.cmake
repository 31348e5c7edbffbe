# The command line itself: help, version and usage errors.
#   PROGRAM, NAME (the program's name), VERSION, MODE, WORK_DIR
#   EMULATOR: empty, or what runs PROGRAM on a build machine of another system
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
if(MODE STREQUAL "help")
  set(args --help)
  set(expected_status 0)
elseif(MODE STREQUAL "version")
  set(args --version)
  set(expected_status 0)
elseif(MODE STREQUAL "unknown_option")
  set(args --jsn frame)
  set(expected_status 64)
elseif(MODE STREQUAL "two_names")
  set(args one two)
  set(expected_status 64)
else()
  message(FATAL_ERROR "unknown mode ${MODE}")
endif()

execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${args}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status
  TIMEOUT 60)

set(failed "")
if(NOT status STREQUAL expected_status)
  string(APPEND failed "exit status ${status}, expected ${expected_status}\n")
endif()
if(MODE STREQUAL "help")
  foreach(text "Uso: ${NAME} [OPZIONI] [NOME]" "--json" "--svg" "--threads" "--renumber" "--version" "Stato di uscita")
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
      string(APPEND failed "the help has no \"${text}\"\n")
    endif()
  endforeach()
elseif(MODE STREQUAL "version")
  if(NOT out STREQUAL "${NAME} ${VERSION}\n")
    string(APPEND failed "version printed as \"${out}\"\n")
  endif()
else()
  # One line on standard error naming the program and the argument; nothing
  # else written, no file made, no data file asked for.
  string(REGEX MATCHALL "\n" ends "${err}")
  list(LENGTH ends lines)
  if(NOT lines EQUAL 1 OR NOT err MATCHES "^${NAME}: ")
    string(APPEND failed "usage error printed as \"${err}\"\n")
  endif()
  if(NOT out STREQUAL "")
    string(APPEND failed "standard output: \"${out}\"\n")
  endif()
endif()
if(NOT MODE MATCHES "help|version" AND NOT err MATCHES "(--jsn|two)")
  string(APPEND failed "the usage error does not name the argument: \"${err}\"\n")
endif()
file(GLOB made ${WORK_DIR}/*)
if(made)
  string(APPEND failed "files made: ${made}\n")
endif()
if(failed)
  message(FATAL_ERROR "${MODE}: ${failed}")
endif()
