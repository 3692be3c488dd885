// SPDX-License-Identifier: MIT
#include <windows.h>
// windows.h first: the others build on its types.
#include <commctrl.h>

#include "corvana.h"

// Creates and shows the main window, then pumps messages until WM_QUIT, whose exit code it
// returns; a failed create returns 1.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    // Has to outlive the message loop, since the window keeps a pointer to it.
    corvana::win32::TMainForm MainForm;
    if (!MainForm.create(instance)) return 1;
    MainForm.show(showCommand);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}
