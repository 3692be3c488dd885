// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace corvana::texts {

inline constexpr std::string_view Run = "RUN";
inline constexpr std::string_view Stop = "STP";
inline constexpr std::string_view Clear = "CLR";
inline constexpr std::string_view Top = "TOP";
inline constexpr std::string_view Mute = "Mute";

// What a screen reader calls the control captioned `caption`, and says in its
// sentences: a voice spells a word in capitals letter by letter ("R U N"),
// so each control is named by a word, and its caption is its description.
// Any other caption names itself.
constexpr std::string_view spokenName(std::string_view caption) {
    if (caption == Run) return "Run";
    if (caption == Stop) return "Stop";
    if (caption == Clear) return "Clear";
    if (caption == Top) return "Always on top";
    return caption;
}
inline constexpr std::string_view ZeroField = "00";
// How to use the window, in one line, for a screen reader's where-am-I.
inline constexpr std::string_view WindowDescription =
    "Type the duration's digits and press Enter; when the time is up, Space stops the alarm";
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
