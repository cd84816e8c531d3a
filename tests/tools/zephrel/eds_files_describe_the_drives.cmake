# Runs TOOL's dump of a simulated drive of each type 0 to 4 with its shipped EDS from EDS_DIR and
# fails unless every object the file lists reads as its DefaultValue: the files describe the
# drives as they power on.
foreach(type RANGE 0 4)
  math(EXPR node "${type} + 1")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ZEPHREL_CAN_INTERFACE=virtual ${EMULATOR} ${TOOL}
                          --sim-drives ${node}:${type} dump ${node}
                          --eds ${EDS_DIR}/zephrel_drive_type_${type}.eds
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT output MATCHES "\n[0-9]+ read, 0 not at their DefaultValue, 7 not read\n$")
    message(FATAL_ERROR "drive type ${type} (${status}):\n${output}${errors}")
  endif()
endforeach()
