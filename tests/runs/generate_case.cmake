# travexgen run as a user runs it on an example's NAME.toml in a fresh
# folder: the data file, and the case file where the example has one, the
# same bytes as the reviewed ones beside it.
#   PROGRAM, CASE_DIR, CASE, WORK_DIR
#   EMULATOR: empty, or what runs PROGRAM on a build machine of another system
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${CASE_DIR}/${CASE}.toml DESTINATION ${WORK_DIR})
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${CASE}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE /dev/null
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status
  TIMEOUT 60)
set(failed "")
if(NOT status STREQUAL "0")
  string(APPEND failed "exit status ${status}: ${out}${err}\n")
endif()
foreach(file ${CASE}.dat ${CASE}.cases.toml)
  if(EXISTS ${CASE_DIR}/${file} OR EXISTS ${WORK_DIR}/${file})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CASE_DIR}/${file} ${WORK_DIR}/${file} RESULT_VARIABLE differs)
    if(differs)
      string(APPEND failed "${WORK_DIR}/${file} differs from ${CASE_DIR}/${file}\n")
    endif()
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${CASE}: ${failed}")
endif()
