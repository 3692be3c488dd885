// SPDX-License-Identifier: MIT
#include <windows.h>
// windows.h first: the others build on its types.
#include <commctrl.h>

#include "commandline.h"
#include "corvana.h"
#include "durationargument.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    const corvana::win32::CommandLine commandLine;
    if (commandLine.exitStatus()) return *commandLine.exitStatus();

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    corvana::win32::TMainForm MainForm;
    if (!MainForm.create(instance)) return 1;
    // A duration given is typed in and started as from the keyboard, so the
    // window opens counting.
    if (const auto &digits = commandLine.duration())
        for (const std::uint16_t key : corvana::durationKeys(*digits)) MainForm.FormKeyUp(key);
    MainForm.show(showCommand);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
