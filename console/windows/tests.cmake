# The console library's tests in the Windows build, run under Wine: the
# portable tables, and the Windows runner's own against stand-ins built
# here (console_standin is the Windows stand-in in this build) and the real
# win64 Free Pascal.
add_executable(gui_standin tests/standins/gui.cpp)
target_link_options(gui_standin PRIVATE -mwindows)
add_library(library_standin SHARED tests/standins/library.cpp)

# The build tree's paths as the tests see them under Wine: in the drive
# that Wine maps to the Linux root, so that they mean the same whatever the
# test's current drive is.
set(wine_root "Z:")
set(standin_defs
  VELMORAN_WIN_STANDIN="${wine_root}$<TARGET_FILE:console_standin>"
  VELMORAN_WIN_GUI="${wine_root}$<TARGET_FILE:gui_standin>"
  VELMORAN_WIN_DLL="${wine_root}$<TARGET_FILE:library_standin>")

add_executable(console_tests
  tests/image_kind_test.cpp tests/line_assembler_test.cpp tests/line_store_test.cpp tests/windows_image_test.cpp
  tests/windows/image_kind_windows_test.cpp tests/windows/program_start_test.cpp tests/windows/runner_test.cpp)
target_link_libraries(console_tests PRIVATE velmoran::console velmoran::testing GTest::gtest_main)
target_compile_definitions(console_tests PRIVATE ${standin_defs})
add_dependencies(console_tests console_standin gui_standin library_standin)
velmoran_warnings(console_tests)
gtest_discover_tests(console_tests)

# The real Windows compiler: Free Pascal's win64 compiler and RTL,
# cross-built from Debian's fpc-source by scripts/build-win64-fpc (about a
# minute once, then kept in the build tree), a test of its own that the
# compiler's tests need first. The script runs on the build machine.
find_program(VELMORAN_FPC fpc)
find_program(VELMORAN_MAKE NAMES make gmake)
file(GLOB win64_fpc_sources /usr/share/fpcsrc/*/compiler/pp.pas)
if(VELMORAN_FPC AND VELMORAN_MAKE AND win64_fpc_sources)
  list(GET win64_fpc_sources 0 win64_pp)
  get_filename_component(win64_fpc_source ${win64_pp} DIRECTORY)
  get_filename_component(win64_fpc_source ${win64_fpc_source} DIRECTORY)
  set(win64_fpc ${CMAKE_BINARY_DIR}/win64-fpc)
  add_test(NAME win64_fpc_build COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-win64-fpc ${win64_fpc})
  set_tests_properties(win64_fpc_build PROPERTIES FIXTURES_SETUP win64_fpc TIMEOUT 600 LABELS real_programs)
  add_executable(console_fpc_tests tests/windows/fpc_test.cpp)
  target_link_libraries(console_fpc_tests PRIVATE velmoran::console velmoran::testing GTest::gtest_main)
  target_compile_definitions(console_fpc_tests PRIVATE VELMORAN_WIN64_FPC="${wine_root}${win64_fpc}"
                             VELMORAN_FPC_SOURCES="${wine_root}${win64_fpc_source}")
  velmoran_warnings(console_fpc_tests)
  gtest_discover_tests(console_fpc_tests PROPERTIES FIXTURES_REQUIRED win64_fpc TIMEOUT 600 LABELS real_programs)
else()
  message(STATUS "The real Windows compiler's tests are left out: fpc, make or fpc-source missing")
endif()
