# Fails when a source includes what its folder may not: a header of a folder that
# its row does not name, or a system or library header of a family it does not
# name. Every folder of sources has a row; one without fails too.
# Run as: cmake -DROOT=<project dir> -DSTAMP=<file> -P check_layers.cmake
cmake_minimum_required(VERSION 3.22)

# Who may include whom (README: Layout). A folder may always include its own
# headers and the C++ standard library's; its row names the folders below it and
# the header families it may use besides.
set(row_base             simd)
set(row_platform          base os icu)
set(row_platform/gl       base platform gl)
set(row_platform/x11      base platform os x11 gl)
set(row_platform/win32    base platform os gl)
set(row_dsp               base simd)
set(row_sample            base platform sndfile mpg123 vorbis simd)
set(row_params            base platform)
set(row_instrument        base platform dsp sample params)
set(row_editor            base platform sample params instrument imgui)
set(row_editor_host       base platform platform/gl params imgui)
set(row_vst3_sdk          vst3)
set(row_formats           base platform params editor_host clap vst3)
set(row_plugin            base platform dsp sample params instrument editor editor_host formats
                          clap vst3)
set(row_tools/zelvo       base platform dsp sample params instrument sndfile json)
set(row_fuzz              base platform dsp sample params instrument tools/zelvo tests json)
set(row_bench             base platform dsp sample params instrument editor editor_host formats
                          plugin tests benchmark os x11 sndfile imgui clap vst3 lv2)
set(row_tests             base platform platform/x11 dsp sample params instrument editor
                          editor_host formats plugin tools/zelvo gtest json os x11 gl imgui stb
                          sndfile clap vst3)

# The families, by the header's path. Angle-bracket headers with neither a dot nor
# a slash are the C++ standard library's.
set(family_os "^(windows|windowsx|shellapi|shlobj|shobjidl|ole2|io|fcntl|unistd|poll|signal|spawn)\\.h$"
  "^(dlfcn|dirent|malloc)\\.h$" "^sys/")
list(JOIN family_os "|" family_os)
set(family_x11 "^X11/")
set(family_gl "^GL/")
set(family_imgui "^imgui(_internal)?\\.h$|^backends/imgui_")
set(family_icu "^unicode/")
set(family_sndfile "^sndfile\\.h$")
set(family_mpg123 "^mpg123\\.h$")
set(family_vorbis "^vorbis/")
set(family_simd "^[a-z]+intrin\\.h$")
set(family_json "^nlohmann/")
set(family_stb "^stb_")
set(family_gtest "^gtest/")
set(family_benchmark "^benchmark/")
set(family_clap "^clap/")
set(family_vst3 "^(pluginterfaces|public\\.sdk)/")
set(family_lv2 "^(lilv|lv2)/")
set(families os x11 gl imgui icu sndfile mpg123 vorbis simd json stb gtest benchmark clap vst3 lv2)

# The row a source's folder has: its folder under src/, or one row for each of the
# other trees of sources (the tests' folders share theirs).
function(folder_of path out)
  if(path MATCHES "^src/(.+)/[^/]+$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^(tools/[^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(path MATCHES "^(tests|bench|fuzz)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# What an include names: a folder of sources (found beside the source, under one of
# the include roots, or generated into a folder of one), a family, or nothing.
function(target_of source header angle out)
  get_filename_component(here "${ROOT}/${source}" DIRECTORY)
  set(found "")
  if(NOT angle AND EXISTS "${here}/${header}")
    file(RELATIVE_PATH found "${ROOT}" "${here}/${header}")
  else()
    foreach(root src tools tests)
      if(EXISTS "${ROOT}/${root}/${header}" AND NOT IS_DIRECTORY "${ROOT}/${root}/${header}")
        set(found "${root}/${header}")
        break()
      endif()
    endforeach()
  endif()
  if(found STREQUAL "" AND NOT angle AND header MATCHES "^([a-z_]+)/[^/]+$")
    # Generated into the build tree, under the folder's name.
    if(IS_DIRECTORY "${ROOT}/src/${CMAKE_MATCH_1}")
      set(found "src/${header}")
    elseif(IS_DIRECTORY "${ROOT}/tests/${CMAKE_MATCH_1}")
      set(found "tests/${header}")
    endif()
  endif()
  if(NOT found STREQUAL "")
    folder_of("${found}" folder)
    set(${out} "${folder}" PARENT_SCOPE)
    return()
  endif()
  if(angle AND header MATCHES "^[a-z_]+$")
    set(${out} "std" PARENT_SCOPE)
    return()
  endif()
  foreach(family IN LISTS families)
    if(header MATCHES "${family_${family}}")
      set(${out} "${family}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(problems "")
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/src/*.h" "${ROOT}/src/*.cpp"
  "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp" "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp"
  "${ROOT}/bench/*.h" "${ROOT}/bench/*.cpp" "${ROOT}/fuzz/*.h" "${ROOT}/fuzz/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
  folder_of("${source}" folder)
  if(NOT DEFINED row_${folder})
    string(APPEND problems "  ${source}: its folder ${folder} has no row\n")
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"].*" "\\1;\\2"
      parts "${line}")
    list(GET parts 0 bracket)
    list(GET parts 1 header)
    set(angle OFF)
    if(bracket STREQUAL "<")
      set(angle ON)
    endif()
    target_of("${source}" "${header}" ${angle} target)
    if(target STREQUAL "")
      string(APPEND problems "  ${source} includes ${header}, which is no known header\n")
    elseif(NOT target STREQUAL "std" AND NOT target STREQUAL folder
           AND NOT target IN_LIST row_${folder})
      string(APPEND problems "  ${source} includes ${header} (${folder} must not use ${target})\n")
    endif()
  endforeach()
endforeach()

# Dependencies point one way: no two folders may include each other.
get_cmake_property(variables VARIABLES)
foreach(variable IN LISTS variables)
  if(variable MATCHES "^row_(.+)$")
    set(folder "${CMAKE_MATCH_1}")
    foreach(other IN LISTS ${variable})
      if(folder IN_LIST row_${other})
        string(APPEND problems "  the rows of ${folder} and ${other} name each other\n")
      endif()
    endforeach()
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes across layers:\n${problems}")
endif()
file(TOUCH "${STAMP}")
