# Installs the build into a temporary prefix and checks what a Linux desktop
# expects there; then runs the installed program's window with its bin
# folder read-only, and uninstalls.
#   cmake -DBUILD=<build> -DSOURCE=<source> -DDRIVER=<installed_config_driver>
#         -DCOMPILER=<a file to pick as compiler> -DLAUNCHER=ON|OFF -P install_check.cmake
cmake_policy(VERSION 3.25)

set(errors "")
macro(fail msg)
  string(APPEND errors "  ${msg}\n")
endmacro()

string(RANDOM LENGTH 8 tag)
set(work "${BUILD}/install-check-${tag}")
set(prefix "${work}/prefix")
file(MAKE_DIRECTORY "${work}")

# The build's own manifest belongs to the user's last install: keep it.
set(manifest "${BUILD}/install_manifest.txt")
if(EXISTS "${manifest}")
  file(RENAME "${manifest}" "${work}/manifest.saved")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(EXISTS "${manifest}")
  file(RENAME "${manifest}" "${work}/manifest.check")
endif()
if(EXISTS "${work}/manifest.saved")
  file(RENAME "${work}/manifest.saved" "${manifest}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

# Exactly these files.
set(expected
  bin/velmoran
  share/velmoran/velmoran.CHM
  share/applications/org.velmoran.Velmoran.desktop
  share/metainfo/org.velmoran.Velmoran.metainfo.xml
  share/mime/packages/velmoran-mime.xml
  share/icons/hicolor/scalable/apps/velmoran.svg
  share/man/man1/velmoran.1)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/velmoran.png)
endforeach()
if(LAUNCHER)
  list(APPEND expected libexec/velmoran/exact_launch.exe)
endif()
file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  string(REPLACE ";" " " got "${installed}")
  fail("installed files differ from the layout; got: ${got}")
endif()

# Each icon is the size its folder says (the PNG header's width and height).
foreach(size 16 22 24 32 48 64 128 256)
  set(png "${prefix}/share/icons/hicolor/${size}x${size}/apps/velmoran.png")
  if(EXISTS "${png}")
    file(READ "${png}" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 32 8 w)
    string(SUBSTRING "${header}" 40 8 h)
    math(EXPR w "0x${w}")
    math(EXPR h "0x${h}")
    if(NOT w EQUAL size OR NOT h EQUAL size)
      fail("the ${size}x${size} icon is ${w}x${h}")
    endif()
  endif()
endforeach()

# The metainfo passes AppStream's validator and names the desktop entry
# that is installed; the entry starts the installed program.
find_program(APPSTREAMCLI appstreamcli REQUIRED)
set(metainfo_file "${prefix}/share/metainfo/org.velmoran.Velmoran.metainfo.xml")
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net "${metainfo_file}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("appstreamcli validate rejects the metainfo:\n${out}")
endif()
file(READ "${metainfo_file}" metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">org.velmoran.Velmoran.desktop</launchable>")
  fail("the metainfo does not launch org.velmoran.Velmoran.desktop")
endif()
file(READ "${prefix}/share/applications/org.velmoran.Velmoran.desktop" desktop)
if(NOT desktop MATCHES "\nExec=velmoran %f\n" OR NOT desktop MATCHES "\nIcon=velmoran\n")
  fail("the desktop entry does not start velmoran with its icon")
endif()

# The installed program, its bin folder read-only, a user of its own: Set
# Compiler's path goes to the per-user configuration folder, and F1 finds
# the help file in share/velmoran/. root may write anywhere, so the window
# runs as nobody then.
set(config "${work}/config")
set(home "${work}/home")
file(MAKE_DIRECTORY "${config}" "${home}")
file(CHMOD "${prefix}/bin" PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
           WORLD_READ WORLD_EXECUTE)
set(as_user "")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  execute_process(COMMAND chown nobody "${config}" "${home}")
  find_program(SETPRIV setpriv REQUIRED)
  set(as_user ${SETPRIV} --reuid=nobody --regid=nogroup --clear-groups)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "XDG_CONFIG_HOME=${config}"
          "HOME=${home}" "XDG_RUNTIME_DIR=${home}" "XDG_DATA_DIRS=${work}/no-data"
          ${as_user} "${DRIVER}" "${prefix}/bin/velmoran" "${COMPILER}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the installed program's window failed (${rc}):\n${out}")
endif()
set(ini "${config}/velmoran/velmoran.INI")
if(NOT EXISTS "${ini}")
  fail("Set Compiler stored nothing in ${ini}")
else()
  # Compared as hexadecimal: the lines end in CR LF.
  file(READ "${ini}" text HEX)
  string(HEX "[APPS]\r\nDCC32=${COMPILER}\r\n" want)
  if(NOT text STREQUAL want)
    file(READ "${ini}" shown)
    fail("${ini} holds: ${shown}")
  endif()
endif()
if(EXISTS "${prefix}/bin/velmoran.INI")
  fail("a configuration file was written into the read-only bin folder")
endif()
file(CHMOD "${prefix}/bin" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Uninstalling leaves no file, and none of our folders, behind.
execute_process(COMMAND ${CMAKE_COMMAND} "-DMANIFEST=${work}/manifest.check" "-DPREFIX=${prefix}"
                        -P "${SOURCE}/cmake/uninstall.cmake"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  fail("uninstalling failed: ${err}")
endif()
file(GLOB_RECURSE left RELATIVE "${prefix}" "${prefix}/*")
if(left)
  fail("uninstalling left: ${left}")
endif()
foreach(folder share/velmoran libexec/velmoran share/icons/hicolor/256x256)
  if(EXISTS "${prefix}/${folder}")
    fail("uninstalling left the folder ${folder}")
  endif()
endforeach()

if(errors)
  message(FATAL_ERROR "The installed layout is wrong:\n${errors}(kept in ${work})")
endif()
file(REMOVE_RECURSE "${work}")
message(STATUS "Installed layout, configuration and uninstall are right")
