# Runs the demo (DEMO) into OUTPUT and checks the frame trace it leaves with the decoder
# (DECODER): every line is a frame the decoder names as a CANopen service (none is left as a
# bare "frame 0x..." or found malformed), and the time stamps never step back.
#
# The demo must run to its end; a step of it that a loaded machine made miss its real-time
# wait is shown, not failed on: what is checked here is the trace.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${OUTPUT})
execute_process(COMMAND ${DEMO} ${OUTPUT} RESULT_VARIABLE demo_status
                OUTPUT_FILE ${OUTPUT}.out ERROR_FILE ${OUTPUT}.err)
file(STRINGS ${OUTPUT}.out demo_lines)
if(NOT "demo finished" IN_LIST demo_lines AND NOT "demo finished with failures" IN_LIST demo_lines)
  file(READ ${OUTPUT}.err demo_errors)
  message(FATAL_ERROR "the demo ended with ${demo_status} before its end:\n${demo_errors}")
endif()
if(NOT demo_status EQUAL 0)
  list(FILTER demo_lines INCLUDE REGEX "failed")
  list(JOIN demo_lines "\n" failed_steps)
  message(STATUS "the demo's steps that failed:\n${failed_steps}")
endif()
execute_process(COMMAND ${DECODER} ${OUTPUT}/frames.log RESULT_VARIABLE decoder_status
                OUTPUT_FILE ${OUTPUT}/frames.decoded ERROR_VARIABLE not_frames)
if(NOT decoder_status EQUAL 0)
  message(FATAL_ERROR "lines of the trace that are no frames:\n${not_frames}")
endif()

file(STRINGS ${OUTPUT}/frames.log trace)
file(STRINGS ${OUTPUT}/frames.decoded decoded)
list(LENGTH trace traced_count)
list(LENGTH decoded decoded_count)
if(traced_count EQUAL 0 OR NOT traced_count EQUAL decoded_count)
  message(FATAL_ERROR "${traced_count} frames traced, ${decoded_count} decoded")
endif()
foreach(line IN LISTS decoded)
  if(line MATCHES "  frame 0x|malformed")
    message(FATAL_ERROR "a frame the decoder does not name: ${line}")
  endif()
endforeach()

set(previous 0)
set(previous_line "")
foreach(line IN LISTS trace)
  if(NOT line MATCHES "^\\(([0-9]+)\\.([0-9][0-9][0-9][0-9][0-9][0-9])\\) ")
    message(FATAL_ERROR "no time stamp: ${line}")
  endif()
  set(time "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  if(time LESS previous)
    message(FATAL_ERROR "the time steps back:\n${previous_line}\n${line}")
  endif()
  set(previous ${time})
  set(previous_line "${line}")
endforeach()
message(STATUS "${traced_count} frames, each decoded, the time never stepping back")
