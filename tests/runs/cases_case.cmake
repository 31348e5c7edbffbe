# One whole run of a real program with a load-case file, as a user makes it
# from a script: PROGRAM --cases CASE.cases.toml --json --svg CASE in a fresh
# folder holding both files. NAME.out must be the reviewed report of the data
# file alone and NAME.cas.out the reviewed report of the cases, byte for
# byte; NAME.json must satisfy the schema and NAME.svg be an SVG drawing.
#   CASE.dat, CASE.cases.toml   the inputs (copied into the work folder)
#   CASE.out, CASE.cas.out      the expected reports
#   PYTHON, CHECK (check_outputs.py), SCHEMA
# EMULATOR is empty, or what runs PROGRAM on a build machine of another system.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${CASE_DIR}/${CASE}.dat ${CASE_DIR}/${CASE}.cases.toml DESTINATION ${WORK_DIR})

execute_process(COMMAND ${EMULATOR} ${PROGRAM} --cases ${CASE}.cases.toml --json --svg ${CASE}
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_FILE ${WORK_DIR}/console.txt
  RESULT_VARIABLE status
  TIMEOUT 60)

set(failed "")
if(NOT status STREQUAL "0")
  string(APPEND failed "exit status ${status}, expected 0\n")
endif()
foreach(report ${CASE}.out ${CASE}.cas.out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CASE_DIR}/${report} ${WORK_DIR}/${report}
    RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failed "${WORK_DIR}/${report} differs from ${CASE_DIR}/${report}\n")
  endif()
endforeach()
foreach(check "schema;${SCHEMA};${WORK_DIR}/${CASE}.json" "svg;${WORK_DIR}/${CASE}.svg")
  execute_process(COMMAND ${PYTHON} ${CHECK} ${check} RESULT_VARIABLE bad ERROR_VARIABLE why)
  if(bad)
    string(APPEND failed "check ${check}: ${why}\n")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${CASE}: ${failed}")
endif()
