// SPDX-License-Identifier: MIT
// libFuzzer entry point: every input is one session of the timer from start-up.
#include <cstddef>
#include <cstdint>

#include "timerharness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    corvana::fuzz::runInput(data, size);
    return 0;
}
