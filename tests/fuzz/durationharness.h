// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvana::fuzz {

// One input is a command line's positional arguments, separated by NUL
// bytes. Checks that they are taken or refused, never both or neither: a
// taken duration fills the cells with digits, is not zero, reads back the
// same from the display, and its keys start the timer with it; a refusal is
// one line of printable ASCII, and for a
// reader who takes UTF-8 one of well-formed UTF-8 without control characters,
// the same duration either way. On a violation prints what broke, then aborts.
void runDurationInput(const std::uint8_t *data, std::size_t size);

}  // namespace corvana::fuzz
