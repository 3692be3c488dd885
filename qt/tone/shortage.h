// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace corvana::qt {

// Whether the process's limits leave room for what is about to start, and
// if not, why, in words for the user that name the error: an empty string
// where there is room. Each tries what it asks for and gives it back at once.

// `count` more file descriptors (RLIMIT_NOFILE): "Too many open files
// (EMFILE): ...".
std::string descriptorShortage(int count);

// `bytes` more of address space (RLIMIT_AS): "Cannot allocate memory
// (ENOMEM): ...".
std::string addressSpaceShortage(std::size_t bytes);

}  // namespace corvana::qt
