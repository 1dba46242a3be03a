# vordex_version_resource(TARGET): on Windows, gives a program the VERSIONINFO
# resource with the project's four-part file version. Nothing elsewhere.
function(vordex_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  string(REPLACE "." "," VORDEX_RC_VERSION "${VORDEX_FILE_VERSION}")
  set(VORDEX_RC_NAME ${target})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
