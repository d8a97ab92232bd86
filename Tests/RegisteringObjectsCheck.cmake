# cmake -DNM=<nm> -DEXE=<program> -DARCHIVES=<a.a|b.a|...> -P RegisteringObjectsCheck.cmake
#
# Fails when an object of the given static libraries that registers script
# tables from static initialisers (class, event and native-function layouts,
# struct homes, natives) is not linked into the program. A linker takes an
# archive's object only for a symbol someone asks for; an object whose only job
# is to register would be left out silently, and its tables with it.
cmake_minimum_required(VERSION 3.25)
if(NOT NM OR NOT EXE OR NOT ARCHIVES)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DEXE=<program> -DARCHIVES=<a.a|b.a> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
string(REPLACE "|" ";" ARCHIVES "${ARCHIVES}")

# The registration symbols: the layouts' statics (mangled as file-local
# objects) and the natives' int<Class>exec<Function> variables.
set(REGISTERING_SYMBOL "^(_ZL[0-9]+GScript(Layout|Event|Native|StructHome)[A-Za-z0-9_]*|int[A-Z][A-Za-z0-9_]*exec[A-Za-z0-9_]+)$")

# The lines of `nm [Options] --defined-only File` whose symbol registers, into Out.
function(registering_lines File Options Out)
  execute_process(COMMAND ${NM} ${Options} --defined-only ${File} OUTPUT_VARIABLE Text ERROR_QUIET
                  RESULT_VARIABLE Status)
  if(NOT Status EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${File}")
  endif()
  string(REGEX MATCHALL "[^\n]+" Lines "${Text}")
  set(Kept "")
  foreach(Line IN LISTS Lines)
    string(REGEX REPLACE "^.* " "" Symbol "${Line}")
    if(Symbol MATCHES "${REGISTERING_SYMBOL}")
      list(APPEND Kept "${Line}")
    endif()
  endforeach()
  set(${Out} "${Kept}" PARENT_SCOPE)
endfunction()

registering_lines(${EXE} "" EXE_LINES)
list(TRANSFORM EXE_LINES REPLACE "^.* " "" OUTPUT_VARIABLE LINKED)

set(Missing 0)
set(Checked 0)
foreach(Archive IN LISTS ARCHIVES)
  if(Archive STREQUAL "")
    continue()
  endif()
  # Lines "<archive>:<member>:<address> <type> <symbol>".
  registering_lines(${Archive} "-A" ARCHIVE_LINES)
  set(Reported "")
  foreach(Line IN LISTS ARCHIVE_LINES)
    string(REGEX REPLACE "^.* " "" Symbol "${Line}")
    math(EXPR Checked "${Checked} + 1")
    string(REGEX REPLACE "^[^:]*:([^:]*):.*$" "\\1" Member "${Line}")
    list(FIND LINKED "${Symbol}" At)
    if(At EQUAL -1 AND NOT Member IN_LIST Reported)
      list(APPEND Reported "${Member}")
      get_filename_component(Name ${Archive} NAME)
      message(SEND_ERROR "${Name}(${Member}) registers tables (${Symbol}) but is not linked into ${EXE}")
      math(EXPR Missing "${Missing} + 1")
    endif()
  endforeach()
endforeach()
if(Checked EQUAL 0)
  message(FATAL_ERROR "no registering symbol found in the libraries: the check reads nothing")
endif()
if(Missing GREATER 0)
  message(FATAL_ERROR "${Missing} registering objects are not linked: name a symbol of each from its library's registration function")
endif()
message(STATUS "${Checked} registering symbols, all linked into ${EXE}")
