# One whole run of a real program, as a user makes it: the base name is piped
# on standard input in a fresh folder holding the data file; the report, the
# console text and the exit status are compared byte for byte with the
# reviewed expected files beside the data file.
#   CASE.dat      data file (copied into the work folder)
#   CASE.stdin    what is typed (default: the case name and a line end)
#   CASE.out      expected report; when absent, no report may be written
#   CASE.console  expected console text (optional)
#   CASE.status   expected exit status (default 0)
# EMULATOR is empty, or what runs PROGRAM on a build machine of another system.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${CASE_DIR}/${CASE}.dat DESTINATION ${WORK_DIR})

set(stdin ${CASE_DIR}/${CASE}.stdin)
if(NOT EXISTS ${stdin})
  set(stdin ${WORK_DIR}/${CASE}.stdin)
  file(WRITE ${stdin} "${CASE}\n")
endif()

execute_process(COMMAND ${EMULATOR} ${PROGRAM}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE ${stdin}
  OUTPUT_FILE ${WORK_DIR}/console.txt
  RESULT_VARIABLE status
  TIMEOUT 60)

set(expected_status 0)
if(EXISTS ${CASE_DIR}/${CASE}.status)
  file(STRINGS ${CASE_DIR}/${CASE}.status expected_status LIMIT_COUNT 1)
endif()
set(failed "")
if(NOT status STREQUAL expected_status)
  string(APPEND failed "exit status ${status}, expected ${expected_status}\n")
endif()

if(EXISTS ${CASE_DIR}/${CASE}.console)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CASE_DIR}/${CASE}.console ${WORK_DIR}/console.txt
    RESULT_VARIABLE differs)
  if(differs)
    file(READ ${WORK_DIR}/console.txt console)
    string(APPEND failed "console differs from ${CASE}.console; it was:\n${console}\n")
  endif()
endif()

if(EXISTS ${CASE_DIR}/${CASE}.out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CASE_DIR}/${CASE}.out ${WORK_DIR}/${CASE}.out
    RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failed "report ${WORK_DIR}/${CASE}.out differs from ${CASE_DIR}/${CASE}.out\n")
  endif()
else()
  file(GLOB reports ${WORK_DIR}/*.out ${WORK_DIR}/tvx-*.tmp)
  if(reports)
    string(APPEND failed "a report was left where none should be: ${reports}\n")
  endif()
endif()

if(failed)
  message(FATAL_ERROR "${CASE}: ${failed}")
endif()
