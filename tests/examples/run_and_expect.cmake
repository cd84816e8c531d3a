# Runs PROGRAM with ARGS (a ;-list) under the environment ENV (a ;-list of NAME=value) and
# checks that it exits with EXIT ("zero", "nonzero" or the status itself) and that its standard output and error
# together match each regular expression of EXPECT (a ;-list).
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENV} ${PROGRAM} ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output
                TIMEOUT 120)
message("${output}")
if(EXIT STREQUAL "zero" AND NOT status EQUAL 0)
  message(FATAL_ERROR "exited with ${status}, expected 0")
elseif(EXIT STREQUAL "nonzero" AND (status EQUAL 0 OR NOT status MATCHES "^[0-9]+$"))
  message(FATAL_ERROR "exited with ${status}, expected a failure exit code")
elseif(EXIT MATCHES "^[0-9]+$" AND NOT status STREQUAL EXIT)
  message(FATAL_ERROR "exited with ${status}, expected ${EXIT}")
endif()
foreach(expected IN LISTS EXPECT)
  if(NOT output MATCHES "${expected}")
    message(FATAL_ERROR "output lacks: ${expected}")
  endif()
endforeach()
