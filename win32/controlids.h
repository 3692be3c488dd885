// SPDX-License-Identifier: MIT
#pragma once

// The main window's class, title and control identifiers. The test helper
// (tests/win32/probe) finds the window and names its controls by these too,
// so they are kept apart from the window's code.

#include <iterator>

namespace corvana::win32 {

inline constexpr wchar_t MainFormClass[] = L"TMainForm";
inline constexpr wchar_t MainFormTitle[] = L"Corvana Timer";

// Child window identifiers (GetDlgCtrlID), in the order of the form description.
enum ControlId : int {
    LabHH = 101,
    LabMM,
    LabSS,
    Label1,
    Label2,
    BtnStart,
    BtnClear,
    CBTop,
    CBMute,
};

struct ControlName {
    ControlId id;
    const wchar_t *name;
};

inline constexpr ControlName ControlNames[] = {
    {LabHH, L"LabHH"},       {LabMM, L"LabMM"},   {LabSS, L"LabSS"},
    {Label1, L"Label1"},     {Label2, L"Label2"}, {BtnStart, L"BtnStart"},
    {BtnClear, L"BtnClear"}, {CBTop, L"CBTop"},   {CBMute, L"CBMute"},
};

// The name of a control identifier, or nullptr for one that is not the window's.
constexpr const wchar_t *controlName(int id) {
    for (const ControlName &c : ControlNames)
        if (c.id == id) return c.name;
    return nullptr;
}

}  // namespace corvana::win32
