# The console library's tests in the Windows build, run under Wine: the
# portable tables, and the Windows runner's own against stand-ins built
# here (console_standin is the Windows stand-in in this build) and the real
# win64 Free Pascal.
add_executable(gui_standin tests/standins/gui.cpp)
target_link_options(gui_standin PRIVATE -mwindows)
add_library(library_standin SHARED tests/standins/library.cpp)

set(standin_defs
  VELMORAN_WIN_STANDIN="$<TARGET_FILE:console_standin>"
  VELMORAN_WIN_GUI="$<TARGET_FILE:gui_standin>"
  VELMORAN_WIN_DLL="$<TARGET_FILE:library_standin>")

add_executable(console_tests
  tests/image_kind_test.cpp tests/line_assembler_test.cpp tests/line_store_test.cpp tests/windows_image_test.cpp
  tests/windows/image_kind_windows_test.cpp tests/windows/runner_test.cpp)
target_link_libraries(console_tests PRIVATE velmoran::console velmoran::testing GTest::gtest_main)
target_compile_definitions(console_tests PRIVATE ${standin_defs})
add_dependencies(console_tests console_standin gui_standin library_standin)
velmoran_warnings(console_tests)
gtest_discover_tests(console_tests)
