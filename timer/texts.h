// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvana::texts {

inline constexpr std::string_view Run = "RUN";
inline constexpr std::string_view Stop = "STP";
inline constexpr std::string_view ZeroField = "00";
inline constexpr std::string_view WarningTitle = "Warning!";
inline constexpr std::string_view ZeroDurationWarning =
    "The Time value should greater than 0! Please enter the time and press Start";
// What the alarm's notices say (to a screen reader, in the desktop's
// notification); the window itself shows no such text.
inline constexpr std::string_view AlarmNotice = "Time is up";
// The notification's button that acknowledges the alarm, and the name of a
// click on its body, which brings the window forward (a service may show it).
inline constexpr std::string_view NotificationStop = "Stop";
inline constexpr std::string_view NotificationShow = "Show the timer";

}  // namespace corvana::texts
