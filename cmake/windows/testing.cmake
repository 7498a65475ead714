# The tests of the Windows build run under Wine, in the build tree's own
# prefix (cmake/windows/wine-run), made by the build, once, before the
# first test program is linked.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/wine-prefix/.velmoran-ready
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --init
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the Wine prefix of the tests"
  VERBATIM)
add_custom_target(velmoran_wine_prefix DEPENDS ${CMAKE_BINARY_DIR}/wine-prefix/.velmoran-ready)

# Each test program is one test of ctest's, run once under Wine: a Wine
# start costs about a second and a half, which a test per case would pay
# hundreds of times over. The program's own output names the cases that
# failed; `ctest -R <program> -V` shows them, and
# `cmake/windows/wine-run <program>.exe --gtest_filter=...` runs some.
function(gtest_discover_tests target)
  cmake_parse_arguments(arg "" "" "PROPERTIES" ${ARGN})
  add_dependencies(${target} velmoran_wine_prefix)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
  if(arg_PROPERTIES)
    set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
  endif()
endfunction()
