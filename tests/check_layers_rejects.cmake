# The layer check refuses what a folder's row does not allow, and names each source.
# Run as: cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch dir> -P check_layers_rejects.cmake
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/sample/sample_data.h" "#pragma once\n")
file(WRITE "${WORK}/src/instrument/sampler_params.h" "#pragma once\n#include <vector>\n")
# A source, what it includes, and whether the check must refuse it.
set(cases
  "src/dsp/voice.h|#include \"sample/sample_data.h\"|dsp must not use sample"
  "src/sample/file.cpp|#include <windows.h>|sample must not use os"
  "src/instrument/engine.cpp|#include <imgui.h>|instrument must not use imgui"
  "tools/zelvo/main.cpp|#include <unistd.h>|tools/zelvo must not use os"
  "src/params/state.cpp|#include \"nowhere/thing.h\"|nowhere/thing.h, which is no known header"
  "src/newfolder/thing.cpp|#include <string>|its folder newfolder has no row"
  "src/editor/view.cpp|#include \"instrument/sampler_params.h\"|"
  "src/platform/x11/window.cpp|#include <X11/Xlib.h>|"
  "src/instrument/host.cpp|#include <lilv/lilv.h>|instrument must not use lv2"
  "bench/peer.cpp|#include <lv2/atom/forge.h>|"
)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 source)
  list(GET parts 1 line)
  file(APPEND "${WORK}/${source}" "${line}\n")
endforeach()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK} -DSTAMP=${WORK}/stamp -P "${CHECK}"
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "includes across layers passed the layer check")
endif()
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(LENGTH parts count)
  list(GET parts 0 source)
  if(count EQUAL 3)
    list(GET parts 2 why)
    set(named OFF)
    string(REPLACE "\n" ";" lines "${errors}")
    foreach(line IN LISTS lines)
      string(FIND "${line}" "${source}" at_source)
      string(FIND "${line}" "${why}" at_why)
      if(at_source GREATER_EQUAL 0 AND at_why GREATER_EQUAL 0)
        set(named ON)
      endif()
    endforeach()
    if(NOT named)
      message(FATAL_ERROR "${source} was not refused with '${why}':\n${errors}")
    endif()
  elseif(errors MATCHES "${source}")
    message(FATAL_ERROR "${source} was refused, but its row allows it:\n${errors}")
  endif()
endforeach()
