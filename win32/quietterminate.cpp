// SPDX-License-Identifier: MIT
// GCC's C++ runtime answers an exception nobody catches by printing its
// type, demangled, to the standard error, which a windowed program does not
// have; the demangler and the formatted output it brings are a third of the
// program. This handler ends the program as that one does, without them.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
