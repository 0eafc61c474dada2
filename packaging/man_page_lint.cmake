# Lints the man page as a reader's man would show it: groff with tbl, all warnings on, at a
# terminal's width. Fails on any warning, on a line wider than 80 columns, on a placeholder
# (@NAME@) left unfilled, and on a command without its synopsis, options, exit statuses and
# example. Run as
#   cmake -DPAGE=... -P this
cmake_minimum_required(VERSION 3.25)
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
file(READ ${PAGE} source)
string(REGEX MATCH "@[A-Za-z_]+@" unfilled "${source}")
if(unfilled)
  message(FATAL_ERROR "${PAGE} holds ${unfilled}, never filled in")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "THE RENDER COMMAND" "THE EXPORT COMMAND"
        "KEY SCRIPT" KEYS "EXIT STATUS" FILES EXAMPLES)
  string(FIND "${text}" "\n${section}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no section ${section}")
  endif()
endforeach()
# Each command's synopsis, an option of each from its table, an example of each and their exit
# status, found in the text with its lines joined and its blanks single, as a reader reads it.
string(REGEX REPLACE "[ \n]+" " " flat "${text}")
foreach(option "yomitas [OPTIONS]" "yomitas render [OPTIONS]" "yomitas export -f FORMAT"
        --drive --headless --colour-scale --pixel-spacing --summary FOLDER|FILE.IMG
        "yomitas render --colour-scale" "yomitas export --format dicom"
        "render, export: some image could not be rendered or exported")
  string(FIND "${flat}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the options lack ${option}")
  endif()
endforeach()
