# The Debian package: `cpack -G DEB` in a Linux build writes
# taluvane-zelvo_<version>_amd64.deb with the plug-ins where Linux hosts look
# system-wide, the zelvo tool, its man page and the copyright notices.
#
# Its files are a component of their own, left out of a plain `cmake --install`,
# so that the per-user install of the plug-ins (~/.clap, ~/.vst3) stays as it is.

set(ZELVO_PACKAGE_MAINTAINER "Taluvane <zelvo@taluvane.example>" CACHE STRING
  "Maintainer of the Debian package, as \"Name <address>\"")

set(zelvo_package_component debian)
set(zelvo_package_files "${CMAKE_BINARY_DIR}/package")
set(zelvo_doc_dir "share/doc/taluvane-zelvo")

install(TARGETS zelvo RUNTIME DESTINATION bin
  COMPONENT ${zelvo_package_component} EXCLUDE_FROM_ALL)
install(TARGETS zelvo_plugin_module LIBRARY DESTINATION lib/clap
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${zelvo_package_component} EXCLUDE_FROM_ALL)
# The bundle holds a copy of the library: the folder three levels above it.
cmake_path(GET ZELVO_VST3_BINARY PARENT_PATH zelvo_vst3_bundle)
cmake_path(GET zelvo_vst3_bundle PARENT_PATH zelvo_vst3_bundle)
cmake_path(GET zelvo_vst3_bundle PARENT_PATH zelvo_vst3_bundle)
install(DIRECTORY "${zelvo_vst3_bundle}" DESTINATION lib/vst3
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
  COMPONENT ${zelvo_package_component} EXCLUDE_FROM_ALL)
# install(DIRECTORY) does not strip: the copy is stripped as install(TARGETS) strips the CLAP file.
cmake_path(GET zelvo_vst3_bundle PARENT_PATH zelvo_built_plugins)
cmake_path(RELATIVE_PATH ZELVO_VST3_BINARY BASE_DIRECTORY "${zelvo_built_plugins}"
  OUTPUT_VARIABLE zelvo_vst3_binary_in_bundle)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/vst3/${zelvo_vst3_binary_in_bundle}\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()"
  COMPONENT ${zelvo_package_component} EXCLUDE_FROM_ALL)

# zelvo's man page, written from its --help whenever the tool is built.
find_program(ZELVO_GZIP gzip REQUIRED)
set(zelvo_man_page "${zelvo_package_files}/zelvo.1")
add_custom_command(OUTPUT "${zelvo_man_page}.gz"
  COMMAND "${CMAKE_COMMAND}" -DZELVO=$<TARGET_FILE:zelvo> -DVERSION=${PROJECT_VERSION}
          -DOUT=${zelvo_man_page} -P "${CMAKE_CURRENT_LIST_DIR}/zelvo_man_page.cmake"
  COMMAND "${ZELVO_GZIP}" -9nf "${zelvo_man_page}"
  DEPENDS zelvo "${CMAKE_CURRENT_LIST_DIR}/zelvo_man_page.cmake"
  COMMENT "Writing zelvo's man page from its --help"
  VERBATIM)
add_custom_target(zelvo_man_page ALL DEPENDS "${zelvo_man_page}.gz")
install(FILES "${zelvo_man_page}.gz" DESTINATION share/man/man1
  COMPONENT ${zelvo_package_component} EXCLUDE_FROM_ALL)

# The notices and the changelog Debian asks every package for.
string(TIMESTAMP zelvo_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in"
  "${zelvo_package_files}/changelog" @ONLY)
execute_process(COMMAND "${ZELVO_GZIP}" -9nf "${zelvo_package_files}/changelog"
  COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright"
  "${zelvo_package_files}/changelog.gz" DESTINATION "${zelvo_doc_dir}"
  COMPONENT ${zelvo_package_component} EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME taluvane-zelvo)
set(CPACK_PACKAGE_VENDOR Taluvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sampler instrument plug-in (CLAP and VST3)")
set(CPACK_PACKAGE_DESCRIPTION "\
A sampler instrument with vintage converter emulations (Amiga 500, SP-1200,
MPC-60, Clean), a cyclic time-stretch, an envelope, a resonant filter,
auto-slicing and pitch detection with one-click tune-to-C.
.
This package holds the CLAP and VST3 plug-ins, which Linux hosts find in
/usr/lib/clap and /usr/lib/vst3, and the zelvo command-line tool, which
renders and analyses samples with the same engine.")
set(CPACK_PACKAGE_CONTACT "${ZELVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${zelvo_package_component})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE zelvo_deb_architecture
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${zelvo_deb_architecture}")
set(CPACK_DEBIAN_FILE_NAME "taluvane-zelvo_${PROJECT_VERSION}_${zelvo_deb_architecture}.deb")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack would call ldconfig after any library below /usr/lib; the plug-ins are not
# in the linker's path. Naming scripts that do not exist keeps it from writing them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${zelvo_package_files}/none/postinst"
  "${zelvo_package_files}/none/postrm")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/dist")
set(CPACK_GENERATOR DEB)
include(CPack)
