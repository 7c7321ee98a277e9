# Runs the generator twice into WORK_DIR and checks that both runs wrote the same bytes and that
# the files committed under SOURCE_DIR are those bytes (someone restyled the art but did not run
# the regenerate-art target, or the generator has become unrepeatable).
set(files altimeter/art/face.bmp altimeter/art/short_hand.bmp altimeter/art/long_hand.bmp
          temperature/art/face.bmp temperature/art/main_needle.bmp temperature/art/second_needle.bmp
          examples/starter/art/face.bmp examples/starter/art/needle.bmp
          examples/vsi/art/face.bmp examples/vsi/art/needle.bmp
          panels/demo/background.bmp)
file(REMOVE_RECURSE ${WORK_DIR})
foreach(run first second)
  execute_process(COMMAND ${GENERATOR} ${WORK_DIR}/${run} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gauge-art failed on the ${run} run: ${result}")
  endif()
endforeach()
set(failures "")
foreach(f IN LISTS files)
  file(SHA256 ${WORK_DIR}/first/${f} first)
  file(SHA256 ${WORK_DIR}/second/${f} second)
  if(EXISTS ${SOURCE_DIR}/${f})
    file(SHA256 ${SOURCE_DIR}/${f} committed)
  else()
    set(committed "missing")
  endif()
  if(NOT first STREQUAL second)
    string(APPEND failures "\n  ${f}: two runs differ (${first} vs ${second})")
  elseif(NOT first STREQUAL committed)
    string(APPEND failures "\n  ${f}: committed ${committed}, generator draws ${first}")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "regenerated art differs:${failures}\nRun the regenerate-art target and commit the result.")
endif()
