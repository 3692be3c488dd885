# SPDX-License-Identifier: MIT
# Runs a fuzzer for a bounded time from a fresh copy of the seeds; fails when
# it found an input that breaks an invariant, crashes, leaks or hangs.
# cmake -DFUZZER=... -DSEEDS=... -DWORK=... -DSECONDS=... -P runfuzz.cmake

foreach(var FUZZER SEEDS WORK SECONDS)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "runfuzz.cmake needs -D${var}=...")
    endif()
endforeach()

get_filename_component(name ${FUZZER} NAME)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)

# -timeout: the longest input (about half a million ticks) takes under a
# second alone with the sanitizers and took 11 s on two busy cores, so 30 s
# means a hang.
execute_process(
    COMMAND ${FUZZER} -max_total_time=${SECONDS} -print_final_stats=1 -timeout=30
            -max_len=2048 -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
    RESULT_VARIABLE rc)

# libFuzzer also keeps every input slower than 10 s (-report_slow_units), as
# slow-unit-*: on a loaded machine that is the machine, not the timer, and
# the 30 s above is what tells a hang. Crashes, leaks, timeouts and
# out-of-memory inputs fail the test.
file(GLOB found ${WORK}/artifacts/*)
set(faults ${found})
list(FILTER faults EXCLUDE REGEX "/slow-unit-[^/]*$")
set(slow ${found})
list(FILTER slow INCLUDE REGEX "/slow-unit-[^/]*$")
if(slow)
    message(STATUS "${name}: inputs slower than 10 s on this machine (no fault): ${slow}")
endif()
if(NOT rc EQUAL 0 OR faults)
    message(FATAL_ERROR "${name} failed (exit ${rc}). Inputs found: ${faults}\n"
                        "Replay one with: ${FUZZER} FILE")
endif()
