// SPDX-License-Identifier: MIT
#include "physicalkey.h"

namespace corvana {

// Scan codes fill only the low 32 bits, so fallback names never collide.
std::uint64_t physicalKeyName(std::uint32_t scanCode, std::uint32_t keyCode) {
    if (scanCode != 0) return scanCode;
    return (std::uint64_t{1} << 32) | keyCode;
}

}  // namespace corvana
