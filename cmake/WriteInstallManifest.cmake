# Runs last in an install (see the top-level CMakeLists.txt): writes the list of what this install
# put in place beside the removal scripts, so that they remove those files and nothing else.
#
#   own <folder of the removal scripts>    relative to the prefix (absolute only when it lies outside)
#   prefix <install prefix>                only when the scripts' folder is absolute
#   file <path>                            every file or link installed
#   folder <path>                          folders that may go once they are empty
#
# Paths are relative to the install prefix, so the list moves with `cmake --install --prefix`;
# one that lies outside the prefix is absolute. Inputs: CORVALLE_UNINSTALLER_FOLDER and
# CORVALLE_INSTALLED_FOLDERS (folders installed empty), as configured.

if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
  message(FATAL_ERROR "the install prefix must be absolute: ${CMAKE_INSTALL_PREFIX}")
endif()
set(_destdir "$ENV{DESTDIR}")
string(REGEX REPLACE "/+$" "" _prefix "${CMAKE_INSTALL_PREFIX}")
set(_staged "${_destdir}${_prefix}")

# The path an installed file is known by: below the prefix, or absolute without DESTDIR. (The
# install's own list names files with or without DESTDIR, by the CMake version.)
function(_corvalle_entry full out)
  foreach(_base IN ITEMS "${_staged}" "${_prefix}")
    string(LENGTH "${_base}/" _length)
    string(SUBSTRING "${full}" 0 ${_length} _head)
    if(_head STREQUAL "${_base}/")
      string(SUBSTRING "${full}" ${_length} -1 _relative)
      set(${out} "${_relative}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  string(FIND "${full}" "${_destdir}/" _at)
  if(_destdir AND _at EQUAL 0)
    string(LENGTH "${_destdir}" _length)
    string(SUBSTRING "${full}" ${_length} -1 _absolute)
    set(${out} "${_absolute}" PARENT_SCOPE)
  else()
    set(${out} "${full}" PARENT_SCOPE)
  endif()
endfunction()

if(IS_ABSOLUTE "${CORVALLE_UNINSTALLER_FOLDER}")
  set(_manifest "${_destdir}${CORVALLE_UNINSTALLER_FOLDER}/installed-files")
else()
  set(_manifest "${_staged}/${CORVALLE_UNINSTALLER_FOLDER}/installed-files")
endif()
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_manifest}")
list(REMOVE_DUPLICATES CMAKE_INSTALL_MANIFEST_FILES)

set(_files "")
set(_folders "")
# Every folder between a relative entry and the prefix's own top folders (bin, lib, share, ...).
function(_corvalle_add_folders entry)
  if(IS_ABSOLUTE "${entry}")
    return()
  endif()
  get_filename_component(_folder "${entry}" DIRECTORY)
  while(_folder MATCHES "/")
    list(APPEND _folders "${_folder}")
    get_filename_component(_folder "${_folder}" DIRECTORY)
  endwhile()
  set(_folders "${_folders}" PARENT_SCOPE)
endfunction()

foreach(_full IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  if(_full MATCHES "\n")
    message(FATAL_ERROR "an installed name holds a line break: ${_full}")
  endif()
  _corvalle_entry("${_full}" _entry)
  list(APPEND _files "file ${_entry}")
  _corvalle_add_folders("${_entry}")
endforeach()
foreach(_folder IN LISTS CORVALLE_INSTALLED_FOLDERS)
  _corvalle_add_folders("${_folder}/.")
endforeach()
list(REMOVE_DUPLICATES _folders)
list(SORT _files)
list(SORT _folders)

set(_text "# What this install of Corvalle put in place; the removal scripts remove these and nothing else.\n")
string(APPEND _text "own ${CORVALLE_UNINSTALLER_FOLDER}\n")
if(IS_ABSOLUTE "${CORVALLE_UNINSTALLER_FOLDER}")
  string(APPEND _text "prefix ${_prefix}\n")
endif()
foreach(_line IN LISTS _files)
  string(APPEND _text "${_line}\n")
endforeach()
foreach(_folder IN LISTS _folders)
  string(APPEND _text "folder ${_folder}\n")
endforeach()
message(STATUS "Installing: ${_manifest}")
file(WRITE "${_manifest}" "${_text}")
file(CHMOD "${_manifest}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
