# corvalle_add_gtest(NAME <name> SOURCES <files...> LINK <targets...> [LABELS <labels...>]
#                    [SAMPLE] [DEFINES <NAME=value...>] [INCLUDES <folders...>] [DEPENDS <targets...>]
#                    [SET_ENVIRONMENT <VAR=value>])
# One GoogleTest executable, discovered by CTest. Tests labelled "threads" also run under TSan.
# SAMPLE: the test reads the sample clip, so it is made first and CORVALLE_SAMPLE_DIR names its
# folder. DEFINES, INCLUDES: more compile definitions and include folders; DEPENDS: targets built
# first (programs the test runs, files it reads). SET_ENVIRONMENT sets one variable for its tests
# over what the preset gives (one only: the test discovery passes no list-valued property).
function(corvalle_add_gtest)
  cmake_parse_arguments(T "SAMPLE" "NAME;SET_ENVIRONMENT" "SOURCES;LINK;LABELS;DEFINES;INCLUDES;DEPENDS" ${ARGN})
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "corvalle_add_gtest(${T_NAME}): unknown arguments ${T_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LINK} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Fixture helpers (scripts/sample/SampleSupport.h) and the shared test helpers (tests/support:
  # TempFolder, LocalHttpServer, OpenDescriptors), header-only.
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/scripts/sample ${CMAKE_SOURCE_DIR}/tests/support
    ${T_INCLUDES})
  target_compile_definitions(${T_NAME} PRIVATE
    CORVALLE_DATA_DIR="${CORVALLE_DATA_DIR}"
    CORVALLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ${T_DEFINES})
  if(T_SAMPLE)
    target_compile_definitions(${T_NAME} PRIVATE CORVALLE_SAMPLE_DIR="${CORVALLE_SAMPLE_DIR}")
    list(APPEND T_DEPENDS corvalle_sample)
  endif()
  if(T_DEPENDS)
    add_dependencies(${T_NAME} ${T_DEPENDS})
  endif()
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  set(more)
  if(T_SET_ENVIRONMENT MATCHES "^([^=]+)=(.*)$")
    set(more ENVIRONMENT_MODIFICATION "${CMAKE_MATCH_1}=set:${CMAKE_MATCH_2}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${more})
endfunction()

# corvalle_stand_in_models(<target> SCRIPT <script> OUTPUT <files...> COMMENT <text>)
# Stand-ins for a prior-box face network, written at build time by <script> (given the folder of
# the outputs) over tests/support/onnx_stand_in.py with Debian's python3-onnx, hence the system
# python.
function(corvalle_stand_in_models target)
  cmake_parse_arguments(M "" "SCRIPT;COMMENT" "OUTPUT" ${ARGN})
  if(M_UNPARSED_ARGUMENTS OR NOT M_SCRIPT OR NOT M_OUTPUT)
    message(FATAL_ERROR "corvalle_stand_in_models(${target}): needs SCRIPT and OUTPUT (${M_UNPARSED_ARGUMENTS})")
  endif()
  find_program(CORVALLE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  list(GET M_OUTPUT 0 first)
  get_filename_component(folder ${first} DIRECTORY)
  corvalle_build_time_files(${target}
    RUN ${CORVALLE_SYSTEM_PYTHON} ${M_SCRIPT} ${folder}
    OUTPUT ${M_OUTPUT}
    DEPENDS ${M_SCRIPT} ${CMAKE_SOURCE_DIR}/tests/support/onnx_stand_in.py
    COMMENT "${M_COMMENT}")
endfunction()
