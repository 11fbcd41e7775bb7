# The CLAP and VST3 plug-ins: the framework's format wrappers around the
# instrument, built into one shared library that exports only the entry points.

set(ZELVO_CLAP_INCLUDE_DIR "/usr/share/dpf/distrho/src" CACHE PATH
  "Directory that holds the CLAP headers' clap/ folder")
set(ZELVO_VST3_SDK_DIR "/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK" CACHE PATH
  "VST3 SDK root (pluginterfaces/, base/, public.sdk/)")
if(WIN32)
  # Relative: under the install prefix, laid out as %COMMONPROGRAMFILES% has them.
  set(ZELVO_CLAP_INSTALL_DIR "CLAP" CACHE STRING "Where cmake --install puts the CLAP plug-in")
  set(ZELVO_VST3_INSTALL_DIR "VST3" CACHE STRING "Where cmake --install puts the VST3 bundle")
else()
  set(ZELVO_CLAP_INSTALL_DIR "$ENV{HOME}/.clap" CACHE PATH "Where cmake --install puts the CLAP plug-in")
  set(ZELVO_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where cmake --install puts the VST3 bundle")
endif()

if(NOT EXISTS "${ZELVO_CLAP_INCLUDE_DIR}/clap/entry.h")
  message(FATAL_ERROR "CLAP headers not found in ZELVO_CLAP_INCLUDE_DIR=${ZELVO_CLAP_INCLUDE_DIR}")
endif()
if(NOT EXISTS "${ZELVO_VST3_SDK_DIR}/pluginterfaces/base/funknown.h")
  message(FATAL_ERROR "VST3 SDK not found in ZELVO_VST3_SDK_DIR=${ZELVO_VST3_SDK_DIR}")
endif()

set(ZELVO_PLUGIN_NAME "Taluvane Zelvo")

add_library(zelvo_clap_headers INTERFACE)
target_include_directories(zelvo_clap_headers SYSTEM INTERFACE "${ZELVO_CLAP_INCLUDE_DIR}")

# The SDK's interface identifiers, compiled as they come (warnings are the SDK's).
add_library(zelvo_vst3_sdk STATIC
  "${ZELVO_VST3_SDK_DIR}/pluginterfaces/base/funknown.cpp"
  "${ZELVO_VST3_SDK_DIR}/pluginterfaces/base/coreiids.cpp"
  "${ZELVO_VST3_SDK_DIR}/public.sdk/source/vst/vstinitiids.cpp"
  framework/vst3/vst3_view_iids.cpp
)
target_include_directories(zelvo_vst3_sdk SYSTEM PUBLIC "${ZELVO_VST3_SDK_DIR}")
# The SDK version text hosts are told, set once for the SDK's own headers too
# (they default it to the SDK release's text).
target_compile_definitions(zelvo_vst3_sdk PUBLIC "kVstVersionString=\"VST 3.6.14\"")
if(MSVC)
  target_compile_options(zelvo_vst3_sdk PRIVATE /w)
else()
  target_compile_options(zelvo_vst3_sdk PRIVATE -w)
endif()

add_library(zelvo_formats STATIC
  framework/block_events.cpp
  framework/instance_core.cpp
  framework/param_index.cpp
  framework/host_text.cpp
  framework/editor_session.cpp
  framework/clap/clap_entry.cpp
  framework/clap/clap_gui.cpp
  framework/clap/clap_instance.cpp
  framework/vst3/vst3_component.cpp
  framework/vst3/vst3_factory.cpp
  framework/vst3/vst3_view.cpp
)
# The window host they drive (zelvo_editor_host) is the plug-in's to link, so that
# tests can drive the wrappers' editor code with a window host of their own.
target_link_libraries(zelvo_formats PUBLIC zelvo_framework zelvo_clap_headers zelvo_vst3_sdk
  zelvo_frame_timer)

# Two plug-ins in one host must never share symbols: everything is hidden, and the
# version script keeps the static libraries' symbols local as well.
set_target_properties(zelvo_vst3_sdk zelvo_formats PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The instrument as the format wrappers serve it: its description and plug-in
# object. A library of its own so that tests can make instances in-process.
add_library(zelvo_hosted STATIC
  plugin/plugin_description.cpp
  plugin/sampler_plugin.cpp
)
target_link_libraries(zelvo_hosted PUBLIC zelvo_plugin zelvo_editor)

add_library(zelvo_plugin_module MODULE
  plugin/plugin_entry.cpp
)
target_link_libraries(zelvo_plugin_module PRIVATE zelvo_formats zelvo_editor_host zelvo_hosted)
set(ZELVO_PLUGIN_DIR "${CMAKE_BINARY_DIR}/plugins")
set_target_properties(zelvo_plugin_module PROPERTIES
  OUTPUT_NAME "${ZELVO_PLUGIN_NAME}"
  PREFIX ""
  SUFFIX ".clap"
  LIBRARY_OUTPUT_DIRECTORY "${ZELVO_PLUGIN_DIR}"
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
if(NOT WIN32 AND NOT APPLE)
  target_link_options(zelvo_plugin_module PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/plugin/plugin_exports.map")
  # Sanitizer runtimes come from the host executable, so only plain builds can insist.
  if(NOT ZELVO_SANITIZE)
    target_link_options(zelvo_plugin_module PRIVATE -Wl,--no-undefined)
  endif()
  set_property(TARGET zelvo_plugin_module APPEND PROPERTY
    LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/plugin/plugin_exports.map")
endif()

# The VST3 bundle holds a copy of the same library.
if(WIN32)
  set(ZELVO_VST3_ARCH_DIR "x86_64-win")
  set(ZELVO_VST3_BINARY_NAME "${ZELVO_PLUGIN_NAME}.vst3")
else()
  set(ZELVO_VST3_ARCH_DIR "${CMAKE_SYSTEM_PROCESSOR}-linux")
  set(ZELVO_VST3_BINARY_NAME "${ZELVO_PLUGIN_NAME}.so")
endif()
set(ZELVO_VST3_BUNDLE "${ZELVO_PLUGIN_DIR}/${ZELVO_PLUGIN_NAME}.vst3")
set(ZELVO_VST3_BINARY "${ZELVO_VST3_BUNDLE}/Contents/${ZELVO_VST3_ARCH_DIR}/${ZELVO_VST3_BINARY_NAME}")
add_custom_command(TARGET zelvo_plugin_module POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${ZELVO_VST3_BUNDLE}/Contents/${ZELVO_VST3_ARCH_DIR}"
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:zelvo_plugin_module>" "${ZELVO_VST3_BINARY}"
  VERBATIM)
# For the test hosts.
set(ZELVO_VST3_BINARY "${ZELVO_VST3_BINARY}" PARENT_SCOPE)

install(TARGETS zelvo_plugin_module LIBRARY DESTINATION "${ZELVO_CLAP_INSTALL_DIR}" COMPONENT plugins)
install(DIRECTORY "${ZELVO_VST3_BUNDLE}" DESTINATION "${ZELVO_VST3_INSTALL_DIR}" COMPONENT plugins
  USE_SOURCE_PERMISSIONS)
