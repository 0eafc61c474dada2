# Writes the man page yomitas.1 from the program's --help, run as
#   cmake -DBINARY=... -DVERSION=... -DBUILD_DATA=... -DINSTALLED_DATA=... -DOUT=... -P this
# The help text is kept as it is printed (in a no-fill block), with the build tree's sample
# directory replaced by the installed one and roff's special characters escaped.
execute_process(COMMAND ${BINARY} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${BINARY} --help failed: ${status}")
endif()
string(REPLACE "${BUILD_DATA}" "${INSTALLED_DATA}" help "${help}")
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
# A line that starts with a dot or an apostrophe would be read as a request.
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TIMESTAMP date "%Y-%m-%d" UTC)
file(WRITE ${OUT} ".TH YOMITAS 1 \"${date}\" \"yomitas ${VERSION}\" \"User Commands\"
.SH NAME
yomitas \\- the count-image viewer on a stand-in NEC PC-98
.SH SYNOPSIS
.B yomitas
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
A re-creation of an MS-DOS viewer for 256 \\(mu 256 one-byte medical count images (.IMG) from
the NEC PC-98, run on a small PC-98 and MS-DOS of its own, in a window or headless from a key
script. The options set up the stand-in machine and the front end; the program itself takes no
arguments. What follows is the text that \\fB\\-\\-help\\fR prints.
.PP
.nf
${help}.fi
.SH FILES
.TP
.I ${INSTALLED_DATA}/ECHODATA/
the bundled sample images, shown as drive A: unless \\fB\\-\\-drive A=DIR\\fR is given
")
