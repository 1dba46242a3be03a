# What a user installs: the two programs, and on Windows what they load beside
# them. `cpack` makes a zip on Windows (Vordex-<version>-win64.zip) and a .deb
# on Linux (vordex_<version>_<arch>.deb).
include(GNUInstallDirs)

if(WIN32)
  # Everything in one folder, as Windows programs are unpacked and run.
  set(VORDEX_INSTALL_BINDIR .)
else()
  set(VORDEX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()

set(vordex_programs vordex-cli)
if(TARGET vordex)
  list(APPEND vordex_programs vordex)
endif()
install(TARGETS ${vordex_programs} RUNTIME DESTINATION ${VORDEX_INSTALL_BINDIR})

if(WIN32)
  # Strips one installed file when the install strips (cpack, or --strip).
  install(CODE "set(vordex_strip \"${CMAKE_STRIP}\")")
  install(CODE [[
    function(vordex_strip_installed relative)
      if(NOT CMAKE_INSTALL_DO_STRIP)
        return()
      endif()
      set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${relative}")
      execute_process(COMMAND "${vordex_strip}" "${path}" RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "Could not strip ${path} (${vordex_strip}: ${rc})")
      endif()
    endfunction()
  ]])
  # The compiler's runtime DLLs and Qt's DLLs, plugins and Portuguese texts:
  # copied beside the programs in the build folder (so the tests load them as
  # a user's machine does) and installed with them.
  include(WindowsRuntime)
  vordex_windows_runtime(vordex_runtime_files)
  foreach(entry IN LISTS vordex_runtime_files)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 file)
    list(GET entry 1 subdir)
    list(GET entry 2 shipped)
    if(shipped)
      install(FILES ${file} DESTINATION ${VORDEX_INSTALL_BINDIR}/${subdir})
      # The DLLs come with their symbols and debugging sections (libstdc++
      # alone 24 MB, 2 MB without): stripped as installed, as the programs
      # are (CPACK_STRIP_FILES), with the toolchain's own strip.
      if(file MATCHES "^\\$<TARGET_FILE:(.+)>$")
        set(name "$<TARGET_FILE_NAME:${CMAKE_MATCH_1}>")
      elseif(file MATCHES "\\.dll$")
        get_filename_component(name "${file}" NAME)
      else()
        continue()
      endif()
      install(CODE "vordex_strip_installed(\"${VORDEX_INSTALL_BINDIR}/${subdir}/${name}\")")
    endif()
  endforeach()
endif()

set(CPACK_PACKAGE_NAME Vordex)
set(CPACK_PACKAGE_VENDOR Vordex)
set(CPACK_PACKAGE_VERSION ${VORDEX_FILE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Sets up and checks how a station of the ZOLT ERP reaches its Firebird databases")
# The .deb's Maintainer field: who ships this build.
set(VORDEX_PACKAGE_MAINTAINER "Vordex" CACHE STRING "Maintainer of the packages (name <e-mail>)")
set(CPACK_PACKAGE_CONTACT "${VORDEX_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Vordex-${VORDEX_FILE_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME vordex)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The Qt libraries from what the programs link (dpkg-shlibdeps); the
  # Firebird client is loaded at run time, so it is named here.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libfbclient2)
  # Portuguese texts of Qt's own buttons.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
endif()
include(CPack)
