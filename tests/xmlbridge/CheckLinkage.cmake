# cmake -DCHECK=library|program -DFILE=<elf> -DREADELF=<readelf> -P CheckLinkage.cmake
#
# library: libxmlbridge.so defines exactly one exported symbol, fillFields,
#          and needs libxml2 directly (that is what makes libxml2's names
#          reachable through the library's handle).
# program: the program neither needs libxmlbridge.so nor names it or
#          fillFields anywhere, so it cannot link or load it.
if(NOT READELF)
  find_program(READELF readelf REQUIRED)
endif()
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "missing: ${FILE}")
endif()

execute_process(COMMAND ${READELF} --wide --dynamic "${FILE}"
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf --dynamic failed on ${FILE}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed_lines "${dynamic}")
set(needed "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[([^]]*)\\]" "\\1" lib "${line}")
  list(APPEND needed "${lib}")
endforeach()

if(CHECK STREQUAL "library")
  if(NOT needed MATCHES "(^|;)libxml2\\.so")
    message(FATAL_ERROR "libxml2 is not a direct dependency; needed: ${needed}")
  endif()
  execute_process(COMMAND ${READELF} --wide --dyn-syms "${FILE}"
                  OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf --dyn-syms failed on ${FILE}")
  endif()
  # Columns: Num Value Size Type Bind Vis Ndx Name. Keep defined global and
  # weak symbols that are not the linker's version definitions.
  string(REPLACE "\n" ";" lines "${syms}")
  set(defined "")
  foreach(line IN LISTS lines)
    string(REGEX MATCH
      "^ *[0-9]+: +[0-9a-f]+ +[0-9]+ +([A-Z_]+) +(GLOBAL|WEAK) +[A-Z_]+ +([A-Z0-9_]+) +([^ @]+)"
      m "${line}")
    if(m AND NOT CMAKE_MATCH_3 STREQUAL "UND" AND NOT CMAKE_MATCH_3 STREQUAL "ABS")
      list(APPEND defined "${CMAKE_MATCH_4}")
    endif()
  endforeach()
  if(NOT defined STREQUAL "fillFields")
    message(FATAL_ERROR "exports must be fillFields alone, found: ${defined}")
  endif()
elseif(CHECK STREQUAL "program")
  foreach(lib IN LISTS needed)
    if(lib MATCHES "xmlbridge")
      message(FATAL_ERROR "${FILE} needs ${lib}")
    endif()
  endforeach()
  file(STRINGS "${FILE}" names REGEX "libxmlbridge|fillFields")
  if(names)
    message(FATAL_ERROR "${FILE} names the bridge: ${names}")
  endif()
else()
  message(FATAL_ERROR "CHECK must be library or program")
endif()
