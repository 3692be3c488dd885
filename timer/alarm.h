// SPDX-License-Identifier: MIT
#pragma once

namespace corvana {

class WindowOps;

inline constexpr unsigned ToneFrequencyHz = 1000;
inline constexpr unsigned ToneDurationMs = 165;
// BlinkCount goes back to 0 on the tick that takes it past this.
inline constexpr unsigned BlinkWrap = 6400;

// One-second tick: counts down; at zero shows the full duration again, puts
// the window on top and starts the alarm.
void TimerSecTimer(WindowOps &window);

// Half-second alarm tick: the tone unless Mute is ticked, then one step of the
// flashing (one second red, one second plain).
void TimerBeepTimer(WindowOps &window);

// TOP toggled, by the user or by the end of a run.
void CBTopClick(WindowOps &window);

// The window manager reports the window in (true) or out of the always-on-top
// layer, whoever put it there: TOP shows it, and the next click starts from it.
void FormLayerChange(WindowOps &window, bool onTop);

}  // namespace corvana
