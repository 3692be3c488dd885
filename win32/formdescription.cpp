// SPDX-License-Identifier: MIT
#include "formdescription.h"

namespace corvana::win32 {
namespace {

constexpr DWORD Child = WS_CHILD | WS_VISIBLE;
// Opaque labels; SS_NOTIFY stays off so a click on them never does anything.
constexpr DWORD Field = Child | SS_RIGHT | SS_NOPREFIX;
constexpr DWORD Colon = Child | SS_LEFT | SS_NOPREFIX;
// Drawn by the window as flat buttons; only Tab gives them the focus.
constexpr DWORD Flat = Child | WS_TABSTOP | BS_OWNERDRAW;
// TOP holds the focus first; Tab goes on to Mute, RUN and CLR (the window
// keeps that order, not the creation order).
constexpr DWORD Box = Child | WS_TABSTOP | BS_AUTOCHECKBOX;

constexpr ControlDescription Controls[] = {
    {LabHH, L"STATIC", Field, 11, 3, 30, 33, L"00", FontRole::Digits, TextColour::Background},
    {LabMM, L"STATIC", Field, 63, 3, 30, 33, L"00", FontRole::Digits, TextColour::Background},
    {LabSS, L"STATIC", Field, 115, 3, 30, 33, L"00", FontRole::Digits, TextColour::Background},
    {Label1, L"STATIC", Colon, 48, 1, 10, 33, L":", FontRole::Digits, TextColour::Background},
    {Label2, L"STATIC", Colon, 98, 1, 10, 33, L":", FontRole::Digits, TextColour::Background},
    {BtnStart, L"BUTTON", Flat, 152, 5, 36, 27, L"RUN", FontRole::Button,
     TextColour::ActiveCaption},
    {BtnClear, L"BUTTON", Flat, 188, 5, 35, 27, L"CLR", FontRole::Button,
     TextColour::ActiveCaption},
    {CBTop, L"BUTTON", Box | WS_GROUP, 227, 2, 97, 17, L"TOP", FontRole::Box,
     TextColour::ActiveCaption},
    {CBMute, L"BUTTON", Box, 227, 20, 97, 17, L"Mute", FontRole::Box, TextColour::ActiveCaption},
};

constexpr FormDescription MainForm{
    MainFormTitle, 280, 40, Controls, {1, 1000}, {2, 500},
};

}  // namespace

const FormDescription &mainFormDescription() { return MainForm; }

const ControlDescription *describeControl(int id) {
    for (const ControlDescription &c : MainForm.controls)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace corvana::win32
