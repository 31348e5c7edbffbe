# Tests of the cross build, run under the emulator (Wine). Starting a Windows
# process under Wine costs far more than a test case, so each GoogleTest
# binary runs once, as one test: gtest_discover_tests is replaced here. The
# Wine prefix is made once, before every other test of the folder.
add_test(NAME wine.prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --init)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)

function(gtest_discover_tests target)
  add_test(NAME ${target} COMMAND ${target})
endfunction()

function(tvx_tests_need_wine)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests wine.prefix)
  set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()
cmake_language(DEFER CALL tvx_tests_need_wine)
