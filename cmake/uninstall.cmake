# Removes what `cmake --install` put in place, as listed in its manifest,
# and then the folders that were left empty, up to the install prefix.
#   cmake -DMANIFEST=<build>/install_manifest.txt [-DPREFIX=<prefix>] -P uninstall.cmake
# Folders outside the prefix, the prefix itself and the folders every prefix
# is expected to have (bin, share, share/applications ...) are never
# removed, even when empty: other programs install there too.

cmake_policy(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build")
endif()
file(STRINGS "${MANIFEST}" files)
set(folders "")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(EXISTS "${file}")
      message(FATAL_ERROR "Could not remove ${file}")
    endif()
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()

# Empty folders go, deepest first, each one's parents after it.
if(PREFIX)
  get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)
endif()
set(standard bin sbin lib lib64 libexec include share share/man share/man/man1
    share/applications share/metainfo share/mime share/mime/packages share/icons
    share/icons/hicolor share/doc)
list(TRANSFORM standard PREPEND "${PREFIX}/")
list(REMOVE_DUPLICATES folders)
while(folders)
  list(POP_FRONT folders folder)
  if(NOT PREFIX OR folder STREQUAL PREFIX OR folder IN_LIST standard)
    continue()
  endif()
  string(FIND "${folder}/" "${PREFIX}/" at)
  if(NOT at EQUAL 0 OR NOT IS_DIRECTORY "${folder}")
    continue()
  endif()
  file(GLOB left "${folder}/*" "${folder}/.*")
  if(left)
    continue()
  endif()
  file(REMOVE_RECURSE "${folder}")
  if(NOT IS_DIRECTORY "${folder}")
    message(STATUS "Removing ${folder}/")
    get_filename_component(parent "${folder}" DIRECTORY)
    list(APPEND folders "${parent}")
  endif()
endwhile()
