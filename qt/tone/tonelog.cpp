// SPDX-License-Identifier: MIT
#include "tonelog.h"

// Debug output is off unless asked for with QT_LOGGING_RULES="corvana.tone.debug=true".
Q_LOGGING_CATEGORY(lcTone, "corvana.tone", QtInfoMsg)
