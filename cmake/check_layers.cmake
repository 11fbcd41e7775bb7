# Fails when a source file includes a header of a layer it must not know.
# Run as: cmake -DSOURCE_DIR=<absolute src> -DSTAMP=<file> -P check_layers.cmake
#
# The layers point one way:
#   dsp       knows only itself
#   sample    knows only itself
#   platform  knows only itself
#   framework knows itself and platform (and the plug-in SDK headers)
#   plugin    the engine, its parameters and state: dsp, sample, framework
#   editor    sample, framework, platform, and of plugin only the shared handles
# The plug-in object and the entry points (plugin/sampler_plugin.*,
# plugin_description.*, plugin_entry.cpp) put everything together and may include
# anything.
cmake_minimum_required(VERSION 3.22)

set(project_layers dsp sample platform framework plugin editor)
set(allowed_dsp dsp)
set(allowed_sample sample)
set(allowed_platform platform)
set(allowed_framework framework platform)
set(allowed_plugin plugin dsp sample framework)
set(allowed_editor editor sample framework platform)
set(editor_plugin_headers
  plugin/sampler_params.h plugin/feedback_cells.h plugin/sample_load_queue.h plugin/plugin_version.h)
set(assembly_files
  plugin/sampler_plugin.h plugin/sampler_plugin.cpp plugin/plugin_description.h
  plugin/plugin_description.cpp plugin/plugin_entry.cpp)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(problems "")
foreach(source IN LISTS sources)
  if(source IN_LIST assembly_files)
    continue()
  endif()
  string(REGEX MATCH "^[a-z_]+" layer "${source}")
  if(NOT layer IN_LIST project_layers)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[a-z_]+" target_layer "${header}")
    if(NOT target_layer IN_LIST project_layers OR target_layer IN_LIST allowed_${layer})
      continue()
    endif()
    if(layer STREQUAL "editor" AND header IN_LIST editor_plugin_headers)
      continue()
    endif()
    string(APPEND problems "  ${source} includes ${header} (${layer} must not know ${target_layer})\n")
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes across layers:\n${problems}")
endif()
file(TOUCH "${STAMP}")
