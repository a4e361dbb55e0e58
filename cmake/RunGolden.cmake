# Runs one program and compares its exit status, standard output and standard error with the
# expected files of a golden test. Variables: PROGRAM, ARGS_FILE (one argument per line),
# WORKDIR, EXPECTED_STATUS, EXPECTED_OUT and EXPECTED_ERR (files; absent means "must be empty"),
# and INPUT_FILE, the standard input when it exists (else none). When the file FULL_OUTPUT
# exists, the standard output is a device that refuses every write (/dev/full), and it is
# expected empty. In the expected texts @VERSION@ stands for VERSION, the programs' version,
# and @WORKDIR@ for WORKDIR, where a message names a file of the case by its whole path.
cmake_policy(VERSION 3.25)
file(STRINGS ${ARGS_FILE} args)
set(input /dev/null)
if(DEFINED INPUT_FILE AND EXISTS "${INPUT_FILE}")
  set(input ${INPUT_FILE})
endif()
if(DEFINED FULL_OUTPUT AND EXISTS "${FULL_OUTPUT}")
  execute_process(COMMAND ${PROGRAM} ${args}
                  WORKING_DIRECTORY ${WORKDIR}
                  INPUT_FILE ${input}
                  RESULT_VARIABLE status
                  OUTPUT_FILE /dev/full
                  ERROR_VARIABLE err)
  set(out "")
else()
  execute_process(COMMAND ${PROGRAM} ${args}
                  WORKING_DIRECTORY ${WORKDIR}
                  INPUT_FILE ${input}
                  RESULT_VARIABLE status
                  OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
endif()
set(failed FALSE)
if(NOT status STREQUAL EXPECTED_STATUS)
  message(SEND_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}")
  set(failed TRUE)
endif()
foreach(stream out err)
  string(TOUPPER ${stream} upper)
  set(expected "")
  if(EXISTS "${EXPECTED_${upper}}")
    file(READ "${EXPECTED_${upper}}" expected)
    if(DEFINED VERSION)
      string(REPLACE "@VERSION@" "${VERSION}" expected "${expected}")
    endif()
    string(REPLACE "@WORKDIR@" "${WORKDIR}" expected "${expected}")
  endif()
  if(NOT "${${stream}}" STREQUAL "${expected}")
    message(SEND_ERROR "standard ${stream} differs from ${EXPECTED_${upper}}:\n--- got ---\n${${stream}}--- expected ---\n${expected}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "golden test failed")
endif()
