// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace corvana::probe {

// The answer to "box": the message box titled "Corvana Timer" that the
// program shows when it has neither a standard handle nor a console to
// answer on, as JSON: its text, and what its layout gives that text and its
// title ({"found":false} while there is none).
std::string boxAnswer();

// Presses the box's OK button, as a click does ("boxok").
void pressBoxOk();

}  // namespace corvana::probe
