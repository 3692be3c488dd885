// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace corvana {

class WindowOps;

// Virtual key codes the timer acts on.
inline constexpr std::uint16_t VkReturn = 13;
inline constexpr std::uint16_t Vk0 = 48;

// Handles one released key: a main-row digit shifts in from the right, Enter
// starts. Ignored while the timer runs or the alarm is on.
void ProcessKey(WindowOps &window, std::uint16_t key);

// The window has the keyboard focus again. A screen-reader user coming back
// to it while it counts, or during the alarm, is told what it is doing (the
// eye sees that at a glance); at rest there is nothing to tell.
void FormActivate(WindowOps &window);

// Starts a run of the set duration, or of the entered one when none is set;
// warns and changes nothing when that is zero.
void StartCountdown(WindowOps &window);

}  // namespace corvana
