# The layer check refuses a source that includes across the layers, and names it.
# Run as: cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch dir> -P check_layers_rejects.cmake
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/sample/sample_data.h" "#pragma once\n")
file(WRITE "${WORK}/src/dsp/voice.h" "#pragma once\n#include <vector>\n#include \"sample/sample_data.h\"\n")
file(WRITE "${WORK}/src/editor/view.cpp" "#include \"plugin/sampler_params.h\"\n")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${WORK}/src -DSTAMP=${WORK}/stamp -P "${CHECK}"
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "a dsp header including a sample header passed the layer check")
endif()
if(NOT errors MATCHES "dsp/voice.h includes sample/sample_data.h")
  message(FATAL_ERROR "the refusal does not name the include:\n${errors}")
endif()
if(errors MATCHES "editor/view.cpp")
  message(FATAL_ERROR "a shared handle the editor may include was refused:\n${errors}")
endif()
