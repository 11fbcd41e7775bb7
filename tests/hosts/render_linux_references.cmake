# Renders the scenarios of linux_reference_renders.tsv with a Linux zelvo into
# OUT_DIR (<name>.wav), beside a copy of the table for the test that reads them.
# Run as: cmake -DZELVO=<linux zelvo> -DTABLE=<tsv> -DOUT_DIR=<dir> -P render_linux_references.cmake
cmake_minimum_required(VERSION 3.22)

file(MAKE_DIRECTORY "${OUT_DIR}")
file(STRINGS "${TABLE}" lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  list(GET fields 0 name)
  list(GET fields 1 params)
  list(GET fields 2 notes)
  file(WRITE "${OUT_DIR}/${name}.json" "{\"params\":${params}}")
  separate_arguments(notes UNIX_COMMAND "${notes}")
  set(args render --state "${OUT_DIR}/${name}.json")
  foreach(note IN LISTS notes)
    list(APPEND args --note "${note}")
  endforeach()
  execute_process(COMMAND "${ZELVO}" ${args} -o "${OUT_DIR}/${name}.wav"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "zelvo could not render ${name}: ${error}")
  endif()
endforeach()
configure_file("${TABLE}" "${OUT_DIR}/renders.tsv" COPYONLY)
