# gtest and gmock for the Windows build, from the sources of Debian's
# googletest package (/usr/src/googletest), built inside this build with the
# same compiler; the targets carry the names find_package(GTest) gives.
set(VELMORAN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest's sources for the Windows build")
if(NOT EXISTS "${VELMORAN_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt")
  message(FATAL_ERROR "googletest's sources not found in ${VELMORAN_GOOGLETEST_SOURCE}: "
                      "install Debian's googletest package (scripts/install-deps does)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
add_subdirectory(${VELMORAN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(lib gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()
