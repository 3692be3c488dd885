// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvana::win32 {

// Nanoseconds on a clock that keeps counting while the machine sleeps or
// hibernates, so deadlines on it fall due in real time: the precise interrupt
// time where Windows has it (10 and later), the tick count elsewhere.
std::int64_t interruptTimeNs();

}  // namespace corvana::win32
