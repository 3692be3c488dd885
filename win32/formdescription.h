// SPDX-License-Identifier: MIT
#pragma once

// The main window and its controls as data, read when the window is created:
// what a form designer would store. Sizes are pixels at 96 dpi.

#include <windows.h>

#include <span>

#include "controlids.h"

namespace corvana::win32 {

enum class FontRole { Digits, Button, Box };
// System colours the controls' text takes.
enum class TextColour { Background, ActiveCaption };

struct ControlDescription {
    ControlId id;
    const wchar_t *windowClass;
    DWORD style;
    int left, top, width, height;
    const wchar_t *caption;
    FontRole font;
    TextColour textColour;
};

struct TimerDescription {
    UINT_PTR id;
    unsigned intervalMs;
};

struct FormDescription {
    const wchar_t *caption;
    int clientWidth, clientHeight;
    std::span<const ControlDescription> controls;
    TimerDescription timerSec, timerBeep;
};

const FormDescription &mainFormDescription();

// The description of the main form's control `id`; null for an id it has none of.
const ControlDescription *describeControl(int id);

}  // namespace corvana::win32
