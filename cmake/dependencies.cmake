# The libraries and SDKs the project builds on, as targets the folders link. Every
# location is a cache variable with Debian's path as default.

find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET GLOBAL libmpg123)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
find_package(nlohmann_json 3.10 REQUIRED)
if(NOT WIN32)
  # Windows upper-cases through the system (LCMapStringEx).
  pkg_check_modules(ICU_UC REQUIRED IMPORTED_TARGET GLOBAL icu-uc)
  pkg_check_modules(X11 REQUIRED IMPORTED_TARGET GLOBAL x11)
  pkg_check_modules(XCURSOR REQUIRED IMPORTED_TARGET GLOBAL xcursor)
  pkg_check_modules(GL REQUIRED IMPORTED_TARGET GLOBAL gl)
endif()

add_library(zelvo_opengl INTERFACE)
if(WIN32)
  target_link_libraries(zelvo_opengl INTERFACE opengl32)
else()
  target_link_libraries(zelvo_opengl INTERFACE PkgConfig::GL)
endif()

# Dear ImGui with its OpenGL 3 backend: Debian's static library (and the stb it is
# built on) here, built from Debian's source package for Windows.
if(WIN32)
  set(ZELVO_IMGUI_SOURCE_DIR "${ZELVO_WIN64_PREFIX}/../sources/imgui" CACHE PATH
    "Dear ImGui's sources (imgui.cpp, backends/)")
  if(NOT EXISTS "${ZELVO_IMGUI_SOURCE_DIR}/imgui.cpp")
    message(FATAL_ERROR "Dear ImGui's sources not found: ZELVO_IMGUI_SOURCE_DIR=${ZELVO_IMGUI_SOURCE_DIR}")
  endif()
  add_library(zelvo_imgui STATIC
    "${ZELVO_IMGUI_SOURCE_DIR}/imgui.cpp"
    "${ZELVO_IMGUI_SOURCE_DIR}/imgui_draw.cpp"
    "${ZELVO_IMGUI_SOURCE_DIR}/imgui_tables.cpp"
    "${ZELVO_IMGUI_SOURCE_DIR}/imgui_widgets.cpp"
    "${ZELVO_IMGUI_SOURCE_DIR}/backends/imgui_impl_opengl3.cpp")
  target_include_directories(zelvo_imgui SYSTEM PUBLIC "${ZELVO_IMGUI_SOURCE_DIR}")
  target_compile_options(zelvo_imgui PRIVATE -w)
  set_target_properties(zelvo_imgui PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  target_link_libraries(zelvo_imgui PUBLIC zelvo_opengl)
  set_target_properties(zelvo_imgui PROPERTIES CXX_VISIBILITY_PRESET hidden)
else()
  set(ZELVO_IMGUI_INCLUDE_DIR "/usr/include/imgui" CACHE PATH "Directory that holds imgui.h")
  find_library(ZELVO_IMGUI_LIBRARY imgui REQUIRED)
  # The static one, so that the plug-in needs no stb at run time.
  find_library(ZELVO_STB_LIBRARY NAMES libstb.a stb REQUIRED)
  # The OpenGL 3 backend is built here from Debian's copy of its source, calling
  # libGL's own entry points: the prebuilt one's loader opens libGL once more and
  # registers an exit handler at every editor open, which a host that unloads the
  # plug-in (or a sanitizer's exit list) would later call into unmapped code.
  set(ZELVO_IMGUI_BACKEND_SOURCE
    "/usr/share/doc/libimgui-dev/examples/backends/imgui_impl_opengl3.cpp" CACHE FILEPATH
    "Dear ImGui's OpenGL 3 backend (imgui_impl_opengl3.cpp) of the installed version")
  if(NOT EXISTS "${ZELVO_IMGUI_BACKEND_SOURCE}")
    message(FATAL_ERROR "Dear ImGui's OpenGL 3 backend not found (libimgui-dev's examples): "
      "ZELVO_IMGUI_BACKEND_SOURCE=${ZELVO_IMGUI_BACKEND_SOURCE}")
  endif()
  add_library(zelvo_imgui_opengl3 STATIC "${ZELVO_IMGUI_BACKEND_SOURCE}")
  target_include_directories(zelvo_imgui_opengl3 SYSTEM PRIVATE "${ZELVO_IMGUI_INCLUDE_DIR}"
    "${ZELVO_IMGUI_INCLUDE_DIR}/backends")
  target_compile_definitions(zelvo_imgui_opengl3 PRIVATE IMGUI_IMPL_OPENGL_LOADER_CUSTOM
    GL_GLEXT_PROTOTYPES)
  target_compile_options(zelvo_imgui_opengl3 PRIVATE -include GL/glcorearb.h -w)
  set_target_properties(zelvo_imgui_opengl3 PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
  target_link_libraries(zelvo_imgui_opengl3 PRIVATE zelvo_opengl)
  set_target_properties(zelvo_imgui_opengl3 PROPERTIES CXX_VISIBILITY_PRESET hidden)
  add_library(zelvo_imgui INTERFACE)
  target_include_directories(zelvo_imgui SYSTEM INTERFACE "${ZELVO_IMGUI_INCLUDE_DIR}")
  # Ours first, so that the archive's own backend is never pulled in.
  target_link_libraries(zelvo_imgui INTERFACE zelvo_imgui_opengl3 "${ZELVO_IMGUI_LIBRARY}"
    "${ZELVO_STB_LIBRARY}" zelvo_opengl)
endif()

# The plug-in formats' interfaces.
set(ZELVO_CLAP_INCLUDE_DIR "/usr/share/dpf/distrho/src" CACHE PATH
  "Directory that holds the CLAP headers' clap/ folder")
set(ZELVO_VST3_SDK_DIR "/usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK" CACHE PATH
  "VST3 SDK root (pluginterfaces/, base/, public.sdk/)")
if(NOT EXISTS "${ZELVO_CLAP_INCLUDE_DIR}/clap/entry.h")
  message(FATAL_ERROR "CLAP headers not found in ZELVO_CLAP_INCLUDE_DIR=${ZELVO_CLAP_INCLUDE_DIR}")
endif()
if(NOT EXISTS "${ZELVO_VST3_SDK_DIR}/pluginterfaces/base/funknown.h")
  message(FATAL_ERROR "VST3 SDK not found in ZELVO_VST3_SDK_DIR=${ZELVO_VST3_SDK_DIR}")
endif()

add_library(zelvo_clap_headers INTERFACE)
target_include_directories(zelvo_clap_headers SYSTEM INTERFACE "${ZELVO_CLAP_INCLUDE_DIR}")
