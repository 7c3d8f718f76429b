# Compiles `source` for its syntax only, with the include roots `roots` (a
# list); sets `status` to the compiler's exit status and `output` to what it
# wrote. Shared by the scripts that prove a wrong source fails to compile.
function(syntax_check source roots status output)
  set(flags)
  foreach(root ${roots})
    list(APPEND flags -I${root})
  endforeach()
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${source}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${status} ${result} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()
