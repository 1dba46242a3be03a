# Header-only libraries of the build machine (Debian's libcli11-dev and
# nlohmann-json3-dev) for the Windows cross build too: only the library's own
# folder is exposed, through a link in the build tree, never the machine's
# /usr/include with its system headers.
function(vordex_host_headers target folder probe)
  string(MAKE_C_IDENTIFIER "VORDEX_HOST_${folder}" var)
  find_path(${var} ${folder}/${probe} PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(stage ${CMAKE_BINARY_DIR}/host-headers)
  file(MAKE_DIRECTORY ${stage})
  if(NOT EXISTS ${stage}/${folder})
    file(CREATE_LINK ${${var}}/${folder} ${stage}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PRIVATE ${stage})
endfunction()
