// SPDX-License-Identifier: MIT
#pragma once

#include "escapedtext.h"

namespace corvana::qt {

// What the user's terminal shows, by the locale the program was started in:
// UTF-8 in a UTF-8 locale, else ASCII alone. Read without making that locale
// the program's (the application object does it later).
Charset readersCharset();

}  // namespace corvana::qt
