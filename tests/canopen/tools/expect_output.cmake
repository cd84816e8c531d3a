# Runs TOOL with ARGUMENTS and fails unless it exits 0 and prints exactly the EXPECTED file.
execute_process(COMMAND ${TOOL} ${ARGUMENTS} OUTPUT_VARIABLE output RESULT_VARIABLE result)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "exit status ${result}, printed:\n${output}\nexpected:\n${expected}")
endif()
