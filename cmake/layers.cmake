# One static library per layer of src/peakrisk.
#
# peakrisk_layer(NAME BELOW...) builds src/peakrisk/NAME/*.cpp into the target
# peakrisk_NAME (alias peakrisk::NAME), linked to the layers BELOW. Its
# headers are included as "peakrisk/NAME/x.hpp". In the build tree that path
# resolves through an include root of the layer's own, which holds nothing but
# a link to src/peakrisk/NAME: a target sees the headers of its own layer and
# of the layers it links, and no others.

set(PEAKRISK_LAYER_ROOTS ${PROJECT_BINARY_DIR}/layers)

function(peakrisk_layer_root name path)
  set(root ${PEAKRISK_LAYER_ROOTS}/${name})
  file(MAKE_DIRECTORY ${root}/peakrisk)
  get_filename_component(leaf ${path} NAME)
  if(NOT EXISTS ${root}/peakrisk/${leaf})
    file(CREATE_LINK ${path} ${root}/peakrisk/${leaf} SYMBOLIC)
  endif()
  set(PEAKRISK_LAYER_ROOT ${root} PARENT_SCOPE)
endfunction()

function(peakrisk_layer name)
  set(dir ${PROJECT_SOURCE_DIR}/src/peakrisk/${name})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  peakrisk_layer_root(${name} ${dir})
  add_library(peakrisk_${name} STATIC ${sources})
  add_library(peakrisk::${name} ALIAS peakrisk_${name})
  set_target_properties(peakrisk_${name} PROPERTIES EXPORT_NAME ${name}
                                                    OUTPUT_NAME peakrisk_${name})
  target_include_directories(peakrisk_${name} PUBLIC
    $<BUILD_INTERFACE:${PEAKRISK_LAYER_ROOT}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  foreach(below IN LISTS ARGN)
    target_link_libraries(peakrisk_${name} PUBLIC peakrisk_${below})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PEAKRISK_LAYERS ${name})
endfunction()

# A header of the layer NAME that lives beside the layer folders (as
# peakrisk/engine.hpp), reached as "peakrisk/<file>" through the layer's root.
function(peakrisk_layer_header name path)
  peakrisk_layer_root(${name} ${path})
  set_property(GLOBAL APPEND PROPERTY PEAKRISK_LAYER_HEADERS ${path})
endfunction()

# An interface target over the given layers that adds the umbrella header.
function(peakrisk_umbrella name)
  peakrisk_layer_root(${name} ${PROJECT_SOURCE_DIR}/src/peakrisk/peakrisk.hpp)
  add_library(peakrisk_${name} INTERFACE)
  add_library(peakrisk::${name} ALIAS peakrisk_${name})
  set_target_properties(peakrisk_${name} PROPERTIES EXPORT_NAME ${name})
  target_include_directories(peakrisk_${name} INTERFACE
    $<BUILD_INTERFACE:${PEAKRISK_LAYER_ROOT}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  foreach(layer IN LISTS ARGN)
    target_link_libraries(peakrisk_${name} INTERFACE peakrisk_${layer})
  endforeach()
endfunction()
