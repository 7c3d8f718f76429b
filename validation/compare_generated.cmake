# Runs GENERATOR and fails unless its standard output is byte for byte the
# file COMMITTED: a generated source that is out of date.
execute_process(COMMAND ${GENERATOR} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed with ${status}")
endif()
file(READ ${COMMITTED} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${COMMITTED} is out of date: write it again with ${GENERATOR} > ${COMMITTED}")
endif()
