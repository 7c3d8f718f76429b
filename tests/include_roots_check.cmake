# An include against the layers fails to compile: a source given a layer's
# include roots does not find a header of a layer above, while the same
# header compiles from its own layer's roots (so the failure is the root's,
# not the header's).
#   cmake -DCXX=compiler -DWORK=dir -DROOTS_<layer>=dir|dir... -P include_roots_check.cmake
foreach(layer model report run sweep)
  string(REPLACE "|" ";" ROOTS_${layer} "${ROOTS_${layer}}")
  if(NOT ROOTS_${layer})
    message(FATAL_ERROR "no include roots given for the ${layer} layer")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/syntax_check.cmake)

# Compiles a source holding `#include "header"` with `layer`'s roots; sets
# `status` to the compiler's exit status and `output` to what it wrote.
function(compile_include layer header status output)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" name)
  set(source ${WORK}/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\n")
  syntax_check(${source} "${ROOTS_${layer}}" result out)
  set(${status} ${result} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})
set(failures 0)
# layer that includes | header of a layer above | that header's own layer
foreach(case
    "model|report/line_sink.hpp|report"
    "report|run/channels.hpp|run"
    "model|run/channels.hpp|run"
    "run|sweep/study.hpp|sweep")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 from)
  list(GET case 1 header)
  list(GET case 2 owner)
  compile_include(${owner} ${header} status output)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${header} does not compile from its own ${owner} layer:\n${output}")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  compile_include(${from} ${header} status output)
  if(status EQUAL 0)
    message(SEND_ERROR "the ${from} layer includes ${header} of the ${owner} layer above it")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "${header}: No such file or directory")
    message(SEND_ERROR "${header} from the ${from} layer failed, but not for want of the header:\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${from} -> ${header}: not found, as it must be")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) against the layers not held apart")
endif()
