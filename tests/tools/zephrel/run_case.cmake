# Runs TOOL (through EMULATOR when given: Wine for a Windows build) with ARGUMENTS, in the
# environment ENVIRONMENT (NAME=VALUE items), and fails unless what it printed equals the
# EXPECTED file: standard output without its progress lines (those that start with "... ":
# their readouts and times follow the machine's pace), then "--- stderr" and standard error,
# then "--- exit status N". FIFO, when given, is made (in the working folder) for the run and
# removed after it. INPUT, when given, is the file the tool reads as its standard input (a
# session's commands).
if(FIFO)
  file(REMOVE ${FIFO})
  execute_process(COMMAND mkfifo ${FIFO} COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT INPUT)
  set(INPUT /dev/null)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${EMULATOR} ${TOOL} ${ARGUMENTS}
                INPUT_FILE ${INPUT}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
if(FIFO)
  file(REMOVE ${FIFO})
endif()
string(REGEX REPLACE "\n\\.\\.\\. [^\n]*" "" output "\n${output}")
string(SUBSTRING "${output}" 1 -1 output)
set(printed "${output}--- stderr\n${errors}--- exit status ${status}\n")
file(READ ${EXPECTED} expected)
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "printed:\n${printed}\nexpected (${EXPECTED}):\n${expected}")
endif()
