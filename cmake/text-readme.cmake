# Renders the manual page as the plain-text README of the Windows package: mandoc's ASCII output
# without its overstruck bold and underline, with CR LF line ends.
#   cmake -DMANDOC=... -DPAGE=... -DVERSION=... -DOUTPUT=... -P text-readme.cmake
execute_process(COMMAND ${MANDOC} -T ascii -O width=78 ${PAGE}
  OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "mandoc could not render ${PAGE}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE ".${backspace}" "" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
