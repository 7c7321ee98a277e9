# Every Windows-side program goes to bin/, beside the modules/ folder the host finds the gauges in.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# in_test_session(TEST...): the tests run Windows programs, so they run on the fixture's virtual
# display and in its Wine session (tests/wine_session/test_display.sh); scripts/wine-run.sh takes the
# display from the file the fixture names.
set(GAUGE_TEST_DISPLAY_FILE ${CMAKE_BINARY_DIR}/test-display/display)
function(in_test_session)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED test_display)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT "GAUGE_TEST_DISPLAY_FILE=${GAUGE_TEST_DISPLAY_FILE}")
endfunction()

# add_wine_test(NAME <ctest name> SOURCES <files...> [LIBRARIES <libs...>])
# One gtest program, run by ctest through Wine. Its cases are listed in its own output.
function(add_wine_test)
  cmake_parse_arguments(TEST "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  string(REPLACE "." "_" target "${TEST_NAME}")
  add_executable(${target} ${TEST_SOURCES})
  target_link_libraries(${target} PRIVATE gauge_host GTest::gtest_main ${TEST_LIBRARIES})
  add_dependencies(${target} gauge_modules)
  add_test(NAME ${TEST_NAME} COMMAND ${target})
  in_test_session(${TEST_NAME})
endfunction()

# add_module_test(NAME <ctest name> SOURCES <files...> [LIBRARIES <libs...>])
# A gtest program that needs no knowledge of a gauge's values, run once for every gauge module
# the build makes: ctest calls each run <ctest name>.<module> and hands it the module's file name
# in GAUGE_MODULE (see tests/common/module_under_test.h).
function(add_module_test)
  cmake_parse_arguments(TEST "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  string(REPLACE "." "_" target "${TEST_NAME}")
  add_executable(${target} ${TEST_SOURCES})
  target_link_libraries(${target} PRIVATE gauge_host GTest::gtest_main module_under_test
                        ${TEST_LIBRARIES})
  add_dependencies(${target} gauge_modules)
  get_property(modules GLOBAL PROPERTY GAUGE_MODULES)
  list(TRANSFORM modules APPEND ".gau" OUTPUT_VARIABLE files)
  list(JOIN files "," every_module)
  foreach(module IN LISTS modules)
    add_test(NAME ${TEST_NAME}.${module} COMMAND ${target})
    set_tests_properties(${TEST_NAME}.${module} PROPERTIES
      ENVIRONMENT "GAUGE_MODULE=${module}.gau;GAUGE_MODULES=${every_module}")
    in_test_session(${TEST_NAME}.${module})
  endforeach()
endfunction()
