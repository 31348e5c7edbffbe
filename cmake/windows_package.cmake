# The Windows release archive, travex-VERSION-win64.zip:
#   cmake --build --preset windows --target package
# bin\ the programs (stripped), README.md and the Italian and English
# "how to start" texts at the top, examples\ the data files with their
# reviewed reports and consoles, doc\ the manual pages as plain text.
install(FILES README.md docs/windows/COME_INIZIARE.txt docs/windows/HOW_TO_START.txt DESTINATION .)
install(DIRECTORY examples/ DESTINATION examples)

find_program(TVX_GROFF groff REQUIRED)
foreach(page travex travexsoil travexgen)
  set(text ${CMAKE_BINARY_DIR}/doc/${page}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${TVX_GROFF} -man -Tascii -P-c -P-b -P-u ${PROJECT_SOURCE_DIR}/docs/${page}.1 > ${text}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}.1
    COMMENT "Manual page ${page}.1 as text")
  list(APPEND TVX_MAN_TEXTS ${text})
endforeach()
add_custom_target(man_texts ALL DEPENDS ${TVX_MAN_TEXTS})
install(FILES ${TVX_MAN_TEXTS} DESTINATION doc)

set(CPACK_GENERATOR ZIP)
set(TVX_PACKAGE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_FILE_NAME ${TVX_PACKAGE_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
