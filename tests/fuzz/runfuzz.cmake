# SPDX-License-Identifier: MIT
# Runs fuzz_timer for a bounded time from a fresh copy of the seeds; fails when
# it found an input that breaks an invariant, crashes, leaks or hangs.
# cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DSECONDS=... -P runfuzz.cmake

foreach(var FUZZER SEEDS WORK SECONDS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "runfuzz.cmake needs -D${var}=...")
    endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)

# -timeout: the longest input (about half a million ticks) takes well under a
# second even with the sanitizers, so 30 s means a hang.
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -print_final_stats=1 -timeout=30
            -max_len=2048 -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
    RESULT_VARIABLE rc)

file(GLOB found ${WORK}/artifacts/*)
if(NOT rc EQUAL 0 OR found)
    message(FATAL_ERROR "fuzz_timer failed (exit ${rc}). Inputs found: ${found}\n"
                        "Replay one with: ${FUZZER} FILE")
endif()
