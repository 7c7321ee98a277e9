# Every Windows-side program goes to bin/, beside the modules/ folder the host finds the gauges in.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# add_wine_test(NAME <ctest name> SOURCES <files...> [LIBRARIES <libs...>])
# One GoogleTest program, run by ctest through Wine. Its cases are listed in its own output.
function(add_wine_test)
  cmake_parse_arguments(TEST "" "NAME" "SOURCES;LIBRARIES" ${ARGN})
  string(REPLACE "." "_" target "${TEST_NAME}")
  add_executable(${target} ${TEST_SOURCES})
  target_link_libraries(${target} PRIVATE gauge_host GTest::gtest_main ${TEST_LIBRARIES})
  add_dependencies(${target} tarvik morvel)
  add_test(NAME ${TEST_NAME} COMMAND ${target})
endfunction()
