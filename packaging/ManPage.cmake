# Writes a program's man page with help2man, from its --help and --version and an include file
# (exit status, files, environment, examples, see also), compressed as Debian keeps man pages:
#   cmake -DHELP2MAN=path -DPROGRAM=path -DSUMMARY="..." -DINCLUDE=file.h2m -DOUT=file.1.gz -P ManPage.cmake
# No name or time stamp in the gzip header, so the same sources give the same package.
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr --name=${SUMMARY} --section=1
                        --include=${INCLUDE} --output=${OUT}.page ${PROGRAM}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man ${PROGRAM} failed")
endif()
execute_process(COMMAND gzip -9n -c ${OUT}.page OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
file(REMOVE ${OUT}.page)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip ${OUT} failed")
endif()
