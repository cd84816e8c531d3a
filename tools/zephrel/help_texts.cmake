# Reads the tool's help texts, for the man page and the completion script made from them:
# zephrel_help_texts(TOOL) sets, in the caller's scope,
#   ZEPHREL_OVERVIEW     `TOOL --help`
#   ZEPHREL_COMMANDS     the commands it lists ("list;sdo read;...")
#   ZEPHREL_HELP_<i>     `TOOL COMMAND --help` of the i-th command (from 0)
#   ZEPHREL_SUMMARY_<i>  the i-th command's line of the overview
# and fails when the tool does not answer them.
# The lines of a text as a CMake list, each semicolon kept as a stand-in that
# zephrel_help_line_text() turns back.
function(zephrel_help_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(zephrel_help_line_text line out)
  string(REPLACE "<semicolon>" ";" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

function(zephrel_help_texts tool)
  execute_process(COMMAND ${tool} --help OUTPUT_VARIABLE overview RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} --help exited ${status}")
  endif()
  if(NOT overview MATCHES "\nCommands:\n(.*)\n\n")
    message(FATAL_ERROR "${tool} --help lists no commands")
  endif()
  zephrel_help_lines("${CMAKE_MATCH_1}" listing)
  set(commands "")
  set(index 0)
  foreach(line IN LISTS listing)
    # "  sdo read      read an object by SDO": a name of one or two words, then the summary.
    if(line MATCHES "^  ([^ ]+( [^ ]+)?)  +(.*)$")
      set(name "${CMAKE_MATCH_1}")
      zephrel_help_line_text("${CMAKE_MATCH_3}" summary)
      set(ZEPHREL_SUMMARY_${index} "${summary}" PARENT_SCOPE)
      string(REPLACE " " ";" words "${name}")
      execute_process(COMMAND ${tool} ${words} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${tool} ${name} --help exited ${status}")
      endif()
      set(ZEPHREL_HELP_${index} "${help}" PARENT_SCOPE)
      list(APPEND commands "${name}")
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(ZEPHREL_OVERVIEW "${overview}" PARENT_SCOPE)
  set(ZEPHREL_COMMANDS "${commands}" PARENT_SCOPE)
endfunction()
