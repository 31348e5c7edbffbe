# The real program under a file-size limit too small for its report: the
# write fails (the limit's signal does not kill the process), the run ends
# with code 101, and the earlier report of the same name is kept.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${DATA} DESTINATION ${WORK_DIR})
get_filename_component(case ${DATA} NAME_WE)
file(WRITE ${WORK_DIR}/${case}.out "earlier report\n")
execute_process(COMMAND prlimit --fsize=1000 ${PROGRAM} ${case}
  WORKING_DIRECTORY ${WORK_DIR}
  OUTPUT_VARIABLE console
  RESULT_VARIABLE status
  TIMEOUT 60)
file(READ ${WORK_DIR}/${case}.out report)
file(GLOB left RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
list(SORT left)
if(NOT status STREQUAL "101" OR NOT report STREQUAL "earlier report\n" OR NOT left STREQUAL "${case}.dat;${case}.out")
  message(FATAL_ERROR "status ${status}, report '${report}', files ${left}, console:\n${console}")
endif()
string(FIND "${console}" "Runtime error 101 at $0000000000000502\n  OUTPUT\n  TRAVEX\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "console:\n${console}")
endif()
