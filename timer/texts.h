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

}  // namespace corvana::texts
