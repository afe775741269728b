# corvalle_add_library(<name> [SHARED] SOURCES <files...> [PUBLIC <targets...>] [PRIVATE <targets...>])
# A library of the calling folder, static unless SHARED. Its users include its headers by their
# path below that folder ("dispatch/SerialQueue.h" for a platform layer), so the folder is on
# their include path.
function(corvalle_add_library name)
  cmake_parse_arguments(L "SHARED" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvalle_add_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  set(kind STATIC)
  if(L_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(L_PUBLIC)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC})
  endif()
  if(L_PRIVATE)
    target_link_libraries(${name} PRIVATE ${L_PRIVATE})
  endif()
endfunction()

# corvalle_build_time_files(<target> [ALL] RUN <program> [<arguments>...] OUTPUT <files...>
#                           [DEPENDS <files or targets...>] COMMENT <text>)
# Files a program writes into the build tree while the build runs (drawn icons, sample clips,
# stand-in models), made again when the program or a DEPENDS entry changes; <target> stands for
# them. <program> is a target of this build or a program on disk. The folders of the outputs are
# made first. Under the sanitizer presets the program is a tool, not a test: reports from system
# libraries must not stop the build.
function(corvalle_build_time_files target)
  cmake_parse_arguments(G "ALL" "COMMENT" "RUN;OUTPUT;DEPENDS" ${ARGN})
  if(G_UNPARSED_ARGUMENTS OR NOT G_RUN OR NOT G_OUTPUT)
    message(FATAL_ERROR "corvalle_build_time_files(${target}): needs RUN and OUTPUT (${G_UNPARSED_ARGUMENTS})")
  endif()
  list(POP_FRONT G_RUN program)
  set(depends ${G_DEPENDS})
  if(TARGET ${program})
    list(APPEND depends ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  set(folders)
  foreach(output IN LISTS G_OUTPUT)
    get_filename_component(folder ${output} DIRECTORY)
    list(APPEND folders ${folder})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  add_custom_command(
    OUTPUT ${G_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folders}
    COMMAND ${CMAKE_COMMAND} -E env TSAN_OPTIONS=report_bugs=0 ASAN_OPTIONS=detect_leaks=0 ${program} ${G_RUN}
    DEPENDS ${depends}
    COMMENT "${G_COMMENT}"
    VERBATIM)
  set(all)
  if(G_ALL)
    set(all ALL)
  endif()
  add_custom_target(${target} ${all} DEPENDS ${G_OUTPUT})
endfunction()
