// SPDX-License-Identifier: MIT
#pragma once

namespace corvana {

class WindowOps;

// RUN/STP: stops and reloads a run, starts at rest, acknowledges an alarm.
void BtnStartClick(WindowOps &window);

// CLR: stops the run and the alarm tick and clears the entry and the duration.
void BtnClearClick(WindowOps &window);

// Stop on the alarm's notification: acknowledges the alarm as RUN/STP does
// while it is on (sounding, or silenced by CLR), and does nothing once it is
// not. The click may come late, after RUN/STP or a new run: it must neither
// start nor stop a run, nor warn.
void NotificationStopClick(WindowOps &window);

}  // namespace corvana
