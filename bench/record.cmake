# Records one run of the program on a deck, as the floor replays it:
#   cmake -DVAULTMIX=<binary> -DDECK=<deck file> -DDIR=<scratch dir> -P record.cmake
# leaves DIR/vaultmix.dat, DIR/vaultmix.out (the report), DIR/console.bin
# (standard output), DIR/stderr.bin and DIR/status.txt (the exit status).
foreach(var VAULTMIX DECK DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "record.cmake: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")
configure_file("${DECK}" "${DIR}/vaultmix.dat" COPYONLY)

execute_process(
  COMMAND "${VAULTMIX}"
  WORKING_DIRECTORY "${DIR}"
  INPUT_FILE /dev/null
  OUTPUT_FILE "${DIR}/console.bin"
  ERROR_FILE "${DIR}/stderr.bin"
  RESULT_VARIABLE status)

if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "record.cmake: ${VAULTMIX} did not end normally: ${status}")
endif()
file(WRITE "${DIR}/status.txt" "${status}\n")
