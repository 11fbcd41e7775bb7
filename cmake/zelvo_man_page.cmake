# Writes zelvo's man page from what `zelvo --help` prints, so that the two never
# disagree. Run as: cmake -DZELVO=<zelvo> -DVERSION=<x.y.z> -DOUT=<zelvo.1> -P zelvo_man_page.cmake
#
# The help text is read as it is laid out: "usage:" lines (the synopsis), a heading
# ending in ":" and option lines of one or two columns, each column an option with
# its argument and, two spaces or more after it, what it does.
cmake_minimum_required(VERSION 3.22)

execute_process(COMMAND "${ZELVO}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "'${ZELVO} --help' failed (${status})")
endif()

# Text as roff shows it literally.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# "--rate HZ" as bold option and italic argument.
function(roff_option out text)
  string(REGEX MATCH "^[^ ]+" name "${text}")
  string(LENGTH "${name}" name_length)
  string(SUBSTRING "${text}" ${name_length} -1 argument)
  string(STRIP "${argument}" argument)
  roff_text(name "${name}")
  set(line "\\fB${name}\\fR")
  if(NOT argument STREQUAL "")
    roff_text(argument "${argument}")
    string(APPEND line " \\fI${argument}\\fR")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

string(TIMESTAMP date "%Y-%m-%d" UTC)
set(page ".TH ZELVO 1 \"${date}\" \"zelvo ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nzelvo \\- render, analyse and list the parameters of the "
  "Taluvane Zelvo sampler\n")
set(synopsis "")
set(sections "")
string(REPLACE "\n" ";" lines "${help}")
foreach(line IN LISTS lines)
  if(line MATCHES "^(usage: +| +)(zelvo .*)$")
    roff_text(text "${CMAKE_MATCH_2}")
    string(APPEND synopsis ".br\n${text}\n")
  elseif(line MATCHES "^([^ ].*):$")
    string(TOUPPER "${CMAKE_MATCH_1}" heading)
    string(APPEND sections ".SH \"${heading}\"\n")
  elseif(line MATCHES "^ +-")
    string(STRIP "${line}" line)
    # Columns are two spaces or more apart; an option and its text alternate.
    string(REGEX REPLACE "   *" ";" columns "${line}")
    list(LENGTH columns count)
    math(EXPR last "${count} - 1")
    foreach(index RANGE 0 ${last} 2)
      list(GET columns ${index} option)
      roff_option(option "${option}")
      set(text "")
      if(index LESS last)
        math(EXPR text_index "${index} + 1")
        list(GET columns ${text_index} text)
        roff_text(text "${text}")
      endif()
      string(APPEND sections ".TP\n${option}\n${text}\n")
    endforeach()
  endif()
endforeach()
if(synopsis STREQUAL "")
  message(FATAL_ERROR "'${ZELVO} --help' printed no usage lines")
endif()
string(REGEX REPLACE "^\\.br\n" "" synopsis "${synopsis}")
string(APPEND page ".SH SYNOPSIS\n${synopsis}")
string(APPEND page ".SH DESCRIPTION\n"
  "\\fBzelvo\\fR runs the instrument of the Taluvane Zelvo plug-ins offline: \\fBparams\\fR "
  "lists its parameters with their defaults, \\fBanalyze\\fR describes a sample (the built-in "
  "one without \\fIFILE\\fR), \\fBrender\\fR plays notes and MIDI files through it into a "
  "32-bit float WAV file and \\fBslices\\fR writes a sample's slices as a MIDI file that "
  "replays it in Slice mode.\n")
string(APPEND page "${sections}")
string(APPEND page ".SH \"EXIT STATUS\"\n"
  "0 on success, 1 when something fails (the reason follows \\(lqERROR:\\(rq on "
  "standard error), 2 for a usage mistake.\n")
file(WRITE "${OUT}" "${page}")
