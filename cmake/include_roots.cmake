# Include roots that hold the layers apart. A root is a directory in the
# build tree with one entry: a link, named after a source directory, to that
# directory. A target is given the roots of its own layer; the roots of the
# layers below come with the libraries it links. So "run/channels.hpp" is
# not found from the report or the model layer, and an include against the
# direction fails to compile. Source files keep their paths and their
# includes ("report/edit.hpp").

# Adds to `target`, with `scope` (PUBLIC, PRIVATE), a root exposing `dir`
# under its own name.
function(vaultmix_include_root target scope dir)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
  string(REPLACE "/" "-" key ${relative})
  get_filename_component(name ${dir} NAME)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${key})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${dir} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The layers from the bottom up.
set(VAULTMIX_LAYERS model report run sweep)

# The layers at and below `layer`, into `out`.
function(vaultmix_layers_up_to layer out)
  list(FIND VAULTMIX_LAYERS ${layer} last)
  if(last LESS 0)
    message(FATAL_ERROR "no layer ${layer}")
  endif()
  list(SUBLIST VAULTMIX_LAYERS 0 ${last} below)
  set(${out} ${below} ${layer} PARENT_SCOPE)
endfunction()
