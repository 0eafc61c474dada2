# Lints the man page as a reader's man would show it: groff with tbl, all warnings on, at a
# terminal's width. Fails on any warning and on a line wider than 80 columns. Run as
#   cmake -DPAGE=... -P this
execute_process(COMMAND groff -t -ww -man -Tutf8 -P-cbou ${PAGE}
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -t -ww -man ${PAGE} (status ${status}):\n${warnings}")
endif()
# The widest line in columns, as a UTF-8 terminal shows it.
execute_process(COMMAND sh -c "groff -t -man -Tutf8 -P-cbou \"$1\" | LC_ALL=C.UTF-8 wc -L" sh
                        ${PAGE}
                OUTPUT_VARIABLE width OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT width MATCHES "^[0-9]+$" OR width GREATER 80)
  message(FATAL_ERROR "${PAGE} reads wider than 80 columns: ${width}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "THE RENDER COMMAND" "KEY SCRIPT" KEYS
        "EXIT STATUS" FILES EXAMPLES)
  string(FIND "${text}" "\n${section}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no section ${section}")
  endif()
endforeach()
foreach(option --drive --headless --colour-scale FOLDER|FILE.IMG)
  string(FIND "${text}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the options lack ${option}")
  endif()
endforeach()
