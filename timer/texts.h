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

}  // namespace corvana::texts
