# One example run from the command line as a script would: from a folder
# above the data file, named with its path and ".dat", with --json --svg.
# The report must be the reviewed one byte for byte, the console the
# interactive one with the name after the prompt, the exit status 0 (or the
# one in CASE.status); the
# JSON document must satisfy the schema and the drawing be well-formed SVG.
#   PROGRAM, CASE_DIR, CASE, WORK_DIR, PYTHON, CHECK (check_outputs.py), SCHEMA
#   EMULATOR: empty, or what runs PROGRAM on a build machine of another system
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data)
file(COPY ${CASE_DIR}/${CASE}.dat DESTINATION ${WORK_DIR}/data)

execute_process(COMMAND ${EMULATOR} ${PROGRAM} --json data/${CASE}.dat --svg
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_FILE ${WORK_DIR}/console.txt
  ERROR_VARIABLE errors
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
if(errors)
  string(APPEND failed "standard error: ${errors}\n")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CASE_DIR}/${CASE}.out ${WORK_DIR}/data/${CASE}.out
  RESULT_VARIABLE differs)
if(differs)
  string(APPEND failed "report ${WORK_DIR}/data/${CASE}.out differs from ${CASE_DIR}/${CASE}.out\n")
endif()

if(EXISTS ${CASE_DIR}/${CASE}.console)
  file(READ ${CASE_DIR}/${CASE}.console interactive)
  set(prompt "    Nome del file dati ....... ")
  string(REPLACE "${prompt}" "${prompt}data/${CASE}\n" expected "${interactive}")
  file(READ ${WORK_DIR}/console.txt console)
  if(NOT console STREQUAL expected)
    string(APPEND failed "console differs from the interactive one with the name after the prompt; it was:\n${console}\n")
  endif()
endif()

file(GLOB left ${WORK_DIR}/data/*.tmp*)
if(left)
  string(APPEND failed "temporary files left: ${left}\n")
endif()

foreach(check "schema;${SCHEMA};${WORK_DIR}/data/${CASE}.json" "svg;${WORK_DIR}/data/${CASE}.svg")
  execute_process(COMMAND ${PYTHON} ${CHECK} ${check} RESULT_VARIABLE bad ERROR_VARIABLE why)
  if(bad)
    string(APPEND failed "check ${check}: ${why}\n")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${CASE}: ${failed}")
endif()
