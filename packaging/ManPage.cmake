# Writes a short man page from a program's --help:
#   cmake -DPROGRAM=path -DNAME=name -DSUMMARY="..." -DVERSION=x -DOUT=file.1.gz -P ManPage.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help ERROR_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed")
endif()
# roff: a leading dot or quote would be a request, and backslashes are escapes.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER "${NAME}" upper)
file(WRITE ${OUT}.page ".TH ${upper} 1 \"\" \"${NAME} ${VERSION}\" \"User Commands\"\n"
                  ".SH NAME\n${NAME} \\- ${SUMMARY}\n"
                  ".SH DESCRIPTION\n.nf\n${help}.fi\n"
                  ".SH SEE ALSO\ncvmanager(1), cvctl(1), cvsim(1)\n")
# Debian keeps man pages compressed.
file(ARCHIVE_CREATE OUTPUT ${OUT} PATHS ${OUT}.page FORMAT raw COMPRESSION GZip)
file(REMOVE ${OUT}.page)
