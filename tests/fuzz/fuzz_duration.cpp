// SPDX-License-Identifier: MIT
// libFuzzer entry point: every input is the positional arguments of one
// command line.
#include <cstddef>
#include <cstdint>

#include "durationharness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    corvana::fuzz::runDurationInput(data, size);
    return 0;
}
