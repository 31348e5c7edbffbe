# A load-case file whose solves warn, run from the command line: the data
# file alone is analysed soundly (exit status 0), and with --cases the
# report is the same bytes, the console is the reviewed one with the
# warnings, the exit status that of CASE.status and NAME.cas.out is written.
#   PROGRAM, CASE_DIR, CASE, WORK_DIR
#   CASE.dat, CASE.cases.toml   the inputs (copied into the work folder)
#   CASE.console, CASE.status   the expected console and exit status with --cases
# EMULATOR is empty, or what runs PROGRAM on a build machine of another system.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${CASE_DIR}/${CASE}.dat ${CASE_DIR}/${CASE}.cases.toml DESTINATION ${WORK_DIR})

set(failed "")
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${CASE}
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_QUIET
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status STREQUAL "0")
  string(APPEND failed "without --cases: exit status ${status}, expected 0\n")
endif()
file(RENAME ${WORK_DIR}/${CASE}.out ${WORK_DIR}/alone.out)

execute_process(COMMAND ${EMULATOR} ${PROGRAM} --cases ${CASE}.cases.toml ${CASE}
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_FILE ${WORK_DIR}/console.txt
  RESULT_VARIABLE status
  TIMEOUT 60)
file(STRINGS ${CASE_DIR}/${CASE}.status expected_status LIMIT_COUNT 1)
if(NOT status STREQUAL expected_status)
  string(APPEND failed "with --cases: exit status ${status}, expected ${expected_status}\n")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CASE_DIR}/${CASE}.console ${WORK_DIR}/console.txt
  RESULT_VARIABLE differs)
if(differs)
  string(APPEND failed "${WORK_DIR}/console.txt differs from ${CASE_DIR}/${CASE}.console\n")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/alone.out ${WORK_DIR}/${CASE}.out
  RESULT_VARIABLE differs)
if(differs)
  string(APPEND failed "${WORK_DIR}/${CASE}.out differs from the report without --cases\n")
endif()
if(NOT EXISTS ${WORK_DIR}/${CASE}.cas.out)
  string(APPEND failed "no ${CASE}.cas.out\n")
endif()

if(failed)
  message(FATAL_ERROR "${CASE}: ${failed}")
endif()
