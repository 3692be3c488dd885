// SPDX-License-Identifier: MIT
#pragma once

namespace corvana {

class WindowOps;

// RUN/STP: stops and reloads a run, starts at rest, acknowledges an alarm.
void BtnStartClick(WindowOps &window);

// CLR: stops the run and the alarm tick and clears the entry and the duration.
void BtnClearClick(WindowOps &window);

}  // namespace corvana
