# Fails unless the session of INPUT (two moves of node 1) sends as many PDO configuration writes
# (downloads of 0x1A00:00, transmit PDO 1's number of mapped objects) as one move run alone:
# the session initialises the drive once.
function(configuration_writes trace count)
  file(STRINGS ${trace} writes REGEX " 601#2F001A00")
  list(LENGTH writes found)
  set(${count} ${found} PARENT_SCOPE)
endfunction()

set(alone ${CMAKE_CURRENT_BINARY_DIR}/zephrel_move_alone.log)
set(session ${CMAKE_CURRENT_BINARY_DIR}/zephrel_two_moves.log)
execute_process(COMMAND ${EMULATOR} ${TOOL} --trace ${alone} move 1 2000 --velocity 40000
                OUTPUT_QUIET RESULT_VARIABLE status)
execute_process(COMMAND ${EMULATOR} ${TOOL} --trace ${session} - INPUT_FILE ${INPUT}
                OUTPUT_QUIET RESULT_VARIABLE session_status)
if(NOT status EQUAL 0 OR NOT session_status EQUAL 0)
  message(FATAL_ERROR "the move exited ${status}, the session ${session_status}")
endif()
configuration_writes(${alone} once)
configuration_writes(${session} twice)
file(REMOVE ${alone} ${session})
if(once EQUAL 0 OR NOT twice EQUAL once)
  message(FATAL_ERROR "one move wrote 0x1A00:00 ${once} times, the session's two moves ${twice}")
endif()
