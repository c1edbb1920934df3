# The man pages: groff formats each without a single warning, and the tool's
# page lists every message of the README's message table.
#
#   cmake -DGROFF=... -DPAGES=a.1;b.1 -DTOOL_PAGE=a.1 -DREADME=README.md -P man_pages_test.cmake

foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -man -ww -z ${page}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out STREQUAL "")
    message(SEND_ERROR "groff -man -ww -z ${page} (status ${status}):\n${out}")
  endif()
endforeach()

# The page as a reader sees it, with every run of blanks and line ends as one
# blank, so that a message broken across lines still reads whole.
execute_process(COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u ${TOOL_PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE status)
string(REGEX REPLACE "[ \n]+" " " text "${text}")

# The README as a list of lines; its semicolons are kept apart from CMake's
# list separators as "<semicolon>".
file(READ ${README} readme)
string(REPLACE ";" "<semicolon>" readme "${readme}")
string(REPLACE "\n" ";" lines "${readme}")
set(in_table FALSE)
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\| when \\| message \\|")
    set(in_table TRUE)
  elseif(in_table AND NOT line MATCHES "^\\|")
    break()
  elseif(in_table AND line MATCHES "^\\|[^|]*\\|([^|]*)\\|")
    string(REGEX MATCHALL "`[^`]+`" messages "${CMAKE_MATCH_1}")
    foreach(message IN LISTS messages)
      string(REGEX REPLACE "^`(.*)`$" "\\1" message "${message}")
      string(REPLACE "<semicolon>" ";" message "${message}")
      math(EXPR count "${count} + 1")
      string(FIND "${text}" "${message}" at)
      if(at EQUAL -1)
        message(SEND_ERROR "${TOOL_PAGE} lacks the README's message: ${message}")
      endif()
    endforeach()
  endif()
endforeach()
if(count LESS 10)
  message(SEND_ERROR "only ${count} messages found in the README's message table")
endif()
