# Writes the help2man include file of tlv0's manual page: a COMMANDS section made of each
# command's own --help, the command list taken from `tlv0 --help`, then the written sections.
#   cmake -DTLV0=path/to/tlv0 -DWRITTEN=tlv0.h2m -DOUTPUT=tlv0-full.h2m -P Tlv0ManInclude.cmake
# The page therefore shows what the program says, and a new command appears without an edit.

foreach(var TLV0 WRITTEN OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Tlv0ManInclude: ${var} is not given")
  endif()
endforeach()

function(talven_help out)
  execute_process(COMMAND "${TLV0}" ${ARGN} --help RESULT_VARIABLE status OUTPUT_VARIABLE text
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Tlv0ManInclude: tlv0 ${ARGN} --help failed (${status}): ${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

talven_help(overview)
string(REGEX MATCHALL "\n  [a-z]+  " entries "${overview}")
if(NOT entries)
  message(FATAL_ERROR "Tlv0ManInclude: tlv0 --help lists no command")
endif()

set(page "[COMMANDS]\n")
foreach(entry IN LISTS entries)
  string(STRIP "${entry}" command)
  talven_help(usage ${command})
  # Shown as typed, with roff's escape character, dashes and leading dots made plain.
  string(REPLACE "\\" "\\e" usage "${usage}")
  string(REPLACE "-" "\\-" usage "${usage}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
  string(APPEND page ".SS \"tlv0 ${command}\"\n.nf\n${usage}.fi\n")
endforeach()

file(READ "${WRITTEN}" written)
file(WRITE "${OUTPUT}.tmp" "${page}\n${written}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
