# A data file whose name holds letters beyond ASCII (an accented letter and
# the euro sign, in UTF-8), typed at the prompt and named on the command
# line: the data file is found, and the report and the JSON take that name,
# with the same bytes as under an ASCII name.
#   PROGRAM, DATA (a data file), EXPECTED (its report), CONSOLE (its
#   interactive console), WORK_DIR
#   EMULATOR: empty, or what runs PROGRAM on a build machine of another system
set(name "città €")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY_FILE ${DATA} "${WORK_DIR}/${name}.dat")
file(WRITE ${WORK_DIR}/typed.stdin "${name}\n")
set(failed "")

execute_process(COMMAND ${EMULATOR} ${PROGRAM}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE ${WORK_DIR}/typed.stdin
  OUTPUT_FILE ${WORK_DIR}/typed.console
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status STREQUAL "0")
  string(APPEND failed "typed: exit status ${status}\n")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CONSOLE} ${WORK_DIR}/typed.console RESULT_VARIABLE differs)
if(differs)
  string(APPEND failed "typed: console differs from ${CONSOLE}\n")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} "${WORK_DIR}/${name}.out" RESULT_VARIABLE differs)
if(differs)
  string(APPEND failed "typed: report \"${name}.out\" differs from ${EXPECTED}\n")
endif()

file(REMOVE "${WORK_DIR}/${name}.out")
execute_process(COMMAND ${EMULATOR} ${PROGRAM} --json "${name}.dat"
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE console
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status STREQUAL "0")
  string(APPEND failed "command line: exit status ${status}\n")
endif()
file(READ ${CONSOLE} interactive)
set(prompt "    Nome del file dati ....... ")
string(REPLACE "${prompt}" "${prompt}${name}\n" expected "${interactive}")
if(NOT console STREQUAL expected)
  string(APPEND failed "command line: console differs from the interactive one with the name after the prompt; it was:\n${console}\n")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} "${WORK_DIR}/${name}.out" RESULT_VARIABLE differs)
if(differs)
  string(APPEND failed "command line: report \"${name}.out\" differs from ${EXPECTED}\n")
endif()
if(NOT EXISTS "${WORK_DIR}/${name}.json")
  string(APPEND failed "command line: no \"${name}.json\"\n")
endif()
file(GLOB left ${WORK_DIR}/*.tmp)
if(left)
  string(APPEND failed "temporary files left: ${left}\n")
endif()

if(failed)
  message(FATAL_ERROR "${failed}")
endif()
