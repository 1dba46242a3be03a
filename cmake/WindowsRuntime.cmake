# The files a Windows program of this project loads besides itself: the
# compiler's runtime DLLs, and with the window (built against a Qt built for
# Windows, scripts/winqt.sh) Qt's DLLs, plugins and Portuguese texts.
#
# vordex_windows_runtime(OUT): sets OUT to entries "file|folder|shipped"
# (folder relative to the program's, shipped 0 for what only the tests load)
# and adds the target vordex_runtime, which copies them all beside the
# programs in the build folder.
function(vordex_windows_runtime out)
  set(entries "")
  # The compiler's runtime, as the compiler itself finds it.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "The compiler's ${dll} was not found")
    endif()
    get_filename_component(path "${path}" REALPATH)
    list(APPEND entries "${path}|.|1")
  endforeach()

  if(TARGET Qt6::Core)
    # Qt's modules; plugins in the folders Qt looks for them beside the
    # program: the windows platform and the native style for users, offscreen
    # for the tests.
    foreach(module Core Gui Widgets)
      list(APPEND entries "$<TARGET_FILE:Qt6::${module}>|.|1")
    endforeach()
    list(APPEND entries "$<TARGET_FILE:Qt6::Test>|.|0")
    list(APPEND entries "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>|platforms|1")
    list(APPEND entries "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>|styles|1")
    list(APPEND entries "$<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>|platforms|0")
    # Qt's Portuguese texts (the buttons of its boxes), from the build
    # machine: the same files for every system.
    find_file(VORDEX_QT_PT_BR qtbase_pt_BR.qm PATHS /usr/share/qt6/translations
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    list(APPEND entries "${VORDEX_QT_PT_BR}|translations|1")
  endif()

  set(commands "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 file)
    list(GET parts 1 folder)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory
         ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}
         COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file}
         ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}/)
  endforeach()
  add_custom_target(vordex_runtime ALL ${commands} VERBATIM)
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()
