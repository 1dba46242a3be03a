# Each folder of src/ is a library of its own, and a header is included by its
# path under src/ ("settings/inifile.h"). Such a path resolves only through the
# include root of the header's library: a folder in the build tree that holds
# links to that library's headers and nothing else. A target therefore sees the
# headers of itself and of the libraries it links (and, through PUBLIC links,
# what those show), and no others: an include that climbs a layer does not
# compile.

set(VORDEX_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
# Links of an earlier configuration may name headers that are gone.
file(REMOVE_RECURSE ${VORDEX_LAYER_ROOT})

# vordex_layer(NAME [INTERFACE]): the library of the folder being configured.
# Its sources come with target_sources; vordex_stage_layers() gives it its
# include root once every folder has added them.
function(vordex_layer name)
  if(ARGN STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${VORDEX_LAYER_ROOT}/${name})
  else()
    add_library(${name} STATIC)
    target_include_directories(${name} PUBLIC ${VORDEX_LAYER_ROOT}/${name})
    target_link_libraries(${name} PRIVATE vordex_warnings)
  endif()
  set_property(GLOBAL APPEND PROPERTY VORDEX_LAYERS ${name})
endfunction()

# Links every layer's headers into its include root. A header-only library is
# also compiled, one header at a time, with nothing but its own root, so that
# its headers cannot climb either.
function(vordex_stage_layers)
  get_property(layers GLOBAL PROPERTY VORDEX_LAYERS)
  set(src ${PROJECT_SOURCE_DIR}/src)
  foreach(layer ${layers})
    get_target_property(type ${layer} TYPE)
    get_target_property(dir ${layer} SOURCE_DIR)
    get_target_property(sources ${layer} SOURCES)
    if(NOT sources)
      set(sources "")
    endif()
    set(checks "")
    foreach(file ${sources})
      if(NOT file MATCHES "\\.h$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${dir} NORMALIZE)
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${src} OUTPUT_VARIABLE header)
      set(link ${VORDEX_LAYER_ROOT}/${layer}/${header})
      cmake_path(GET link PARENT_PATH folder)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${file} ${link} SYMBOLIC)
      if(type STREQUAL "INTERFACE_LIBRARY")
        string(MAKE_C_IDENTIFIER ${header} stem)
        set(check ${CMAKE_BINARY_DIR}/layer-checks/${layer}/${stem}.cpp)
        file(CONFIGURE OUTPUT ${check} CONTENT "#include \"${header}\"\n")
        list(APPEND checks ${check})
      endif()
    endforeach()
    if(checks)
      add_library(${layer}_headers OBJECT ${checks})
      target_link_libraries(${layer}_headers PRIVATE ${layer} vordex_warnings)
    endif()
  endforeach()
endfunction()
