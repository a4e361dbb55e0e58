# Runs one golden case of dendrix. The case folder CASE holds `args` (one argument per line),
# `status`, and the expected `out` and `err` (absent: must be empty); with a file `model` naming
# a model of the fixtures, that model is first compiled by tlv0 into WORK/model.rir. In the
# arguments and expected texts @RIR@, @WORK@, @CASE@, @FIXTURES@ and @VERSION@ stand for those
# paths and the program version. Every file of CASE/written/ must equal the file of that name
# that the run left in WORK, and no file named in CASE/absent may be left there.
# Variables: DENDRIX, TLV0, CASE, WORK, FIXTURES, VERSION.
cmake_policy(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(expand text result)
  string(REPLACE "@RIR@" "${WORK}/model.rir" text "${text}")
  string(REPLACE "@WORK@" "${WORK}" text "${text}")
  string(REPLACE "@CASE@" "${CASE}" text "${text}")
  string(REPLACE "@FIXTURES@" "${FIXTURES}" text "${text}")
  string(REPLACE "@VERSION@" "${VERSION}" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

if(EXISTS ${CASE}/model)
  file(STRINGS ${CASE}/model model)
  execute_process(COMMAND ${TLV0} compile ${FIXTURES}/models/${model} -o ${WORK}/model.rir
                  RESULT_VARIABLE compiled OUTPUT_QUIET ERROR_VARIABLE compile_err)
  if(NOT compiled EQUAL 0)
    message(FATAL_ERROR "tlv0 could not compile ${model}:\n${compile_err}")
  endif()
endif()

set(args "")
if(EXISTS ${CASE}/args)
  # An argument may name a file outside ASCII, in UTF-8.
  file(STRINGS ${CASE}/args raw ENCODING UTF-8)
  foreach(arg IN LISTS raw)
    expand("${arg}" arg)
    list(APPEND args "${arg}")
  endforeach()
endif()
set(input /dev/null)
if(EXISTS ${CASE}/stdin)
  set(input ${CASE}/stdin)
endif()
execute_process(COMMAND ${DENDRIX} ${args}
                WORKING_DIRECTORY ${WORK}
                INPUT_FILE ${input}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err)

set(failed FALSE)
file(READ ${CASE}/status expected_status)
string(STRIP "${expected_status}" expected_status)
if(NOT status STREQUAL expected_status)
  message(SEND_ERROR "exit status ${status}, expected ${expected_status}")
  set(failed TRUE)
endif()
foreach(stream out err)
  set(expected "")
  if(EXISTS ${CASE}/${stream})
    file(READ ${CASE}/${stream} expected)
    expand("${expected}" expected)
  endif()
  if(NOT "${${stream}}" STREQUAL "${expected}")
    message(SEND_ERROR "standard ${stream} differs from ${CASE}/${stream}:\n--- got ---\n${${stream}}--- expected ---\n${expected}")
    set(failed TRUE)
  endif()
endforeach()
file(GLOB written RELATIVE ${CASE}/written ${CASE}/written/*)
foreach(name IN LISTS written)
  file(READ ${CASE}/written/${name} expected)
  expand("${expected}" expected)
  set(got "")
  if(EXISTS ${WORK}/${name})
    file(READ ${WORK}/${name} got)
  else()
    set(got "(no file)")
  endif()
  if(NOT "${got}" STREQUAL "${expected}")
    message(SEND_ERROR "${name} differs from ${CASE}/written/${name}:\n--- got ---\n${got}--- expected ---\n${expected}")
    set(failed TRUE)
  endif()
endforeach()
if(EXISTS ${CASE}/absent)
  file(STRINGS ${CASE}/absent absent)
  foreach(name IN LISTS absent)
    if(EXISTS ${WORK}/${name})
      message(SEND_ERROR "${name} was left in ${WORK}")
      set(failed TRUE)
    endif()
  endforeach()
endif()
if(failed)
  message(FATAL_ERROR "golden test failed")
endif()
