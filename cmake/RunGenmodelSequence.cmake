# Writes a model and its sequence with the benchmark generator, then replays the sequence on
# the model with `tlv0 verify`: every step must fire, and every component of the model must
# take part. With EXPECT_REFUSAL, the generator must
# refuse the arguments instead, saying so.
# -DPYTHON=... -DGENMODEL=... -DTLV0=... -DWORKDIR=... -DARGS=a,b,... and -DSTEPS=n or
# -DEXPECT_REFUSAL=text
string(REPLACE "," ";" ARGS "${ARGS}")
file(MAKE_DIRECTORY ${WORKDIR})
set(model ${WORKDIR}/model.tv)
set(sequence ${WORKDIR}/model.fds)
file(REMOVE ${model} ${sequence} ${WORKDIR}/verified.fds)
execute_process(COMMAND ${PYTHON} ${GENMODEL} ${ARGS} -o ${model} --sequence ${sequence}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(DEFINED EXPECT_REFUSAL)
  if(status EQUAL 0 OR NOT err MATCHES "${EXPECT_REFUSAL}" OR EXISTS ${sequence})
    message(FATAL_ERROR "the generator did not refuse (status ${status}): ${err}")
  endif()
  return()
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed (status ${status}): ${err}")
endif()
execute_process(COMMAND ${TLV0} verify -lang e ${model} ${sequence} -o ${WORKDIR}/verified.fds
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# The messages go to either stream, as the console is set.
set(text "${out}${err}")
if(NOT status EQUAL 0 OR NOT text MATCHES "Verification finished: 0 errors in 1 sequences verified"
   OR text MATCHES "Warning|Error")
  message(FATAL_ERROR "the sequence does not replay (status ${status}):\n${text}")
endif()
file(READ ${WORKDIR}/verified.fds verified)
string(REGEX MATCHALL "<BRANCHE" branches "${verified}")
list(LENGTH branches count)
if(NOT verified MATCHES "VALIDITE=\"OK\"" OR NOT count EQUAL STEPS)
  message(FATAL_ERROR "the verified file holds ${count} steps, not ${STEPS}, or no valid sequence")
endif()
file(READ ${model} text)
string(REGEX MATCHALL "\n(OBJET|OBJECT) [a-z0-9_]+ (EST_UN Composant|IS_A Component)" components
       "${text}")
foreach(line ${components})
  string(REGEX REPLACE "\n[A-Z]+ ([a-z0-9_]+) .*" "\\1" name "${line}")
  if(NOT verified MATCHES "OBJET=\"${name}\"")
    message(FATAL_ERROR "the component ${name} never fails nor is repaired in the sequence")
  endif()
endforeach()
list(LENGTH components count)
if(count LESS 2)
  message(FATAL_ERROR "the model holds ${count} components")
endif()
