# Runs TOOL with ARGUMENTS (through EMULATOR, when cross-built) and fails unless it exits with
# EXPECTED_STATUS (0 unless given) and prints exactly the EXPECTED file on standard output.
if(NOT DEFINED EXPECTED_STATUS)
  set(EXPECTED_STATUS 0)
endif()
execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGUMENTS} OUTPUT_VARIABLE output
                RESULT_VARIABLE result)
# A Windows program's text output ends its lines in CR LF.
string(REPLACE "\r" "" output "${output}")
file(READ ${EXPECTED} expected)
if(NOT result EQUAL EXPECTED_STATUS OR NOT output STREQUAL expected)
  message(FATAL_ERROR "exit status ${result}, printed:\n${output}\nexpected:\n${expected}")
endif()
