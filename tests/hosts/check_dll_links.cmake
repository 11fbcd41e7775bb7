# Fails unless the Windows plug-in exports exactly its entry points and imports only
# DLLs that every Windows 10 has (no C or C++ runtime, winpthreads or codec DLLs of
# its own). Run as: cmake -DLIBRARY=<dll> -DOBJDUMP=<objdump> -P check_dll_links.cmake
cmake_minimum_required(VERSION 3.22)

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${LIBRARY}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" import_lines "${dump}")
set(imports "")
foreach(line IN LISTS import_lines)
  string(REGEX REPLACE "^DLL Name: " "" name "${line}")
  string(TOUPPER "${name}" name)
  list(APPEND imports "${name}")
endforeach()
set(system_dlls KERNEL32.DLL USER32.DLL GDI32.DLL SHELL32.DLL OLE32.DLL OLEAUT32.DLL
  ADVAPI32.DLL SHLWAPI.DLL COMDLG32.DLL UUID.DLL MSVCRT.DLL OPENGL32.DLL IMM32.DLL)
foreach(name IN LISTS imports)
  if(NOT name IN_LIST system_dlls AND NOT name MATCHES "^API-MS-WIN-CRT-.*\\.DLL$")
    message(FATAL_ERROR "imports ${name}, which Windows does not have: ${imports}")
  endif()
endforeach()
message(STATUS "imports: ${imports}")

# The export table's name list: "[ordinal] name" lines after "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\] [^\n]+\n)*)" table "${dump}")
# Each line to "name;" (the brackets must go first: they group list items in CMake).
string(REGEX REPLACE "[ \t]*\\[ *[0-9]+\\] ([^\n]+)\n" "\\1;" exports "${CMAKE_MATCH_1}")
list(REMOVE_ITEM exports "")
list(SORT exports)
set(expected ExitDll GetPluginFactory InitDll clap_entry)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exported: ${exports}\nexpected: ${expected}")
endif()
