# corvalle_add_gtest(NAME <name> SOURCES <files...> LINK <targets...> [LABELS <labels...>]
#                    [SET_ENVIRONMENT <VAR=value>])
# One GoogleTest executable, discovered by CTest. Tests labelled "threads" also run under TSan.
# SET_ENVIRONMENT sets one variable for its tests over what the preset gives (one only: the test
# discovery passes no list-valued property).
function(corvalle_add_gtest)
  cmake_parse_arguments(T "" "NAME;SET_ENVIRONMENT" "SOURCES;LINK;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LINK} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Fixture helpers (scripts/sample/SampleSupport.h) and the shared test helpers (tests/support:
  # TempFolder, LocalHttpServer, OpenDescriptors), header-only.
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/scripts/sample ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${T_NAME} PRIVATE
    CORVALLE_DATA_DIR="${CORVALLE_DATA_DIR}"
    CORVALLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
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
