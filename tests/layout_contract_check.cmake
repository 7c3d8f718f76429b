# write_layout's value list is checked when the call compiles: each wrong
# call below fails to compile, on its value list, while the same calls with
# the right values compile (so the failure is the list's, not the snippet's).
#   cmake -DCXX=compiler -DWORK=dir -DROOTS=dir|dir... -P layout_contract_check.cmake
string(REPLACE "|" ";" ROOTS "${ROOTS}")
if(NOT ROOTS)
  message(FATAL_ERROR "no include roots given for the report layer")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/syntax_check.cmake)

# Compiles a source whose function body is `calls`; sets `status` to the
# compiler's exit status and `output` to what it wrote.
function(compile_calls name calls status output)
  set(source ${WORK}/${name}.cpp)
  file(WRITE ${source}
       "#include <cstdint>\n#include \"report/write_layout.hpp\"\n"
       "void calls(vaultmix::LineSink& sink) {\n    using namespace vaultmix;\n    ${calls};\n}\n")
  syntax_check(${source} "${ROOTS}" result out)
  set(${status} ${result} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK})
# what is wrong | wrong call | right call
set(cases
    "too few values|write_layout(sink, 6, FMT_AIR_STATE, {1.0})|write_layout(sink, 6, FMT_AIR_STATE, {1.0, 2.0})"
    "too many values|write_layout(sink, 6, FMT_AIR_STATE, {1.0, 2.0, 3.0})|write_layout(sink, 6, FMT_AIR_STATE, {1.0, 2.0})"
    "no values for fields|write_layout(sink, 6, FMT_TOTALS)|write_layout(sink, 6, FMT_TOTALS, {1.0, 2.0, 3.0})"
    "a value for no field|write_report_then_console(sink, FMT_NO_ROOT, {1.0})|write_report_then_console(sink, FMT_NO_ROOT)"
    "a real for an integer field|write_report_then_console(sink, FMT_ITERATION, {7.0, 2.0, 3.0})|write_report_then_console(sink, FMT_ITERATION, {std::int32_t{7}, 2.0, 3.0})"
    "an integer for a real field|write_layout(sink, 6, FMT_ITERATION, {std::int32_t{7}, std::int32_t{2}, 3.0})|write_layout(sink, 6, FMT_ITERATION, {std::int32_t{7}, 2.0, 3.0})"
    "a float for a real field|write_layout(sink, 6, FMT_AIR_CONSTANTS, {1.0f, 2.0})|write_layout(sink, 6, FMT_AIR_CONSTANTS, {1.0, 2.0})"
    "values out of order|write_layout(sink, 6, FMT_ITERATION, {2.0, std::int32_t{7}, 3.0})|write_layout(sink, 6, FMT_ITERATION, {std::int32_t{7}, 2.0, 3.0})")

# The right calls, all in one source.
set(right_calls)
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 2 right)
  string(APPEND right_calls "${right};\n    ")
endforeach()
compile_calls(right "${right_calls}" status output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the right calls do not compile:\n${output}")
endif()

set(failures 0)
foreach(case ${cases})
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 what)
  list(GET case 1 wrong)
  string(MAKE_C_IDENTIFIER "${what}" name)
  compile_calls(${name} "${wrong}" status output)
  if(status EQUAL 0)
    message(SEND_ERROR "${what}: the wrong call compiles:\n  ${wrong}")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "FieldValues<")
    message(SEND_ERROR "${what}: the wrong call failed, but not on its value list:\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "${what}: does not compile, as it must not")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} value list(s) against a layout not refused at compile time")
endif()
