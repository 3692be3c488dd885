// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace corvana::announcements {

// What a screen reader is told when something happens that the window shows
// only by sight, one sentence for each thing the user did (a digit, a start,
// a stop, CLR) and none for the ticks: a reader that spoke every second would
// drown what the user is doing. Whatever changes the RUN/STP button's caption
// begins with its new name, which a reader does not hear change by itself;
// controls are called by their spoken names (texts::spokenName).

// A duration as said aloud, each field at face value and the empty ones left
// out: "1 minute 30 seconds", "99 seconds"; "0 seconds" for none.
std::string duration(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds);
std::string duration(std::uint32_t secs);

// A digit was typed: the duration now entered.
std::string entered(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds);
// A run started, for `secs`.
std::string started(std::uint32_t secs);
// STP stopped a run; the full duration is shown again.
std::string stopped(std::uint32_t secs);
// A key the timer ignores while it counts: the time left is what the user
// is likely to ask for.
std::string timeLeft(std::uint32_t secs);
// A key the timer ignores during the alarm, and the alarm acknowledged.
std::string alarmOn();
std::string acknowledged();
// CLR: everything cleared, or an alarm silenced that the button still has
// to acknowledge.
std::string cleared();
std::string silenced();

}  // namespace corvana::announcements
