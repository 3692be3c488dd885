// SPDX-License-Identifier: MIT
// corvana-timer.com, what a prompt finds first when the user types
// corvana-timer: a console program, so cmd waits for it. It answers the
// command line itself, as the window program would (the same code), in the
// console with the exit status set, and otherwise starts corvana-timer.exe
// from its own folder with the same arguments and returns at once, leaving
// the window to run on.

#include <windows.h>
// windows.h first: shellapi.h builds on its types.
#include <shellapi.h>

#include <string>
#include <vector>

#include "childcommandline.h"
#include "commandline.h"
#include "console.h"
#include "usage.h"
#include "widetext.h"

namespace {

using namespace corvana::win32;

std::wstring ownPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// The window program beside this one: the same name with .exe.
std::wstring windowProgram(const std::wstring &self) {
    return self.substr(0, self.find_last_of(L'.')) + L".exe";
}

std::string fileName(const std::wstring &path) {
    return narrow(path.substr(path.find_last_of(L'\\') + 1));
}

std::string folderOf(const std::wstring &path) {
    return narrow(path.substr(0, path.find_last_of(L'\\')));
}

std::vector<std::wstring> arguments() {
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    if (!wide) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(wide[i]);
    LocalFree(wide);
    return args;
}

// Started on its own, from Explorer or a shortcut, the program got a console
// window of its own: that console goes at once, and the window program
// answers as it does there, in a message box.
bool aloneInNewConsole() {
    DWORD processes[2];
    return GetConsoleWindow() && GetConsoleProcessList(processes, 2) == 1 &&
           GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
}

// The window program with the same arguments, and without standard handles:
// a pipe or file given to the prompt's command then ends when this program
// does, not when the window closes (Wine passes them on even to a windowed
// program that inherits no handles, unless told there are none).
DWORD start(const std::wstring &program) {
    std::vector<std::wstring> args = arguments();
    args.insert(args.begin(), program);
    std::wstring commandLine = childCommandLine(args);

    STARTUPINFOW given{};
    given.cb = sizeof given;
    GetStartupInfoW(&given);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // As `start /min` asked of this program.
    if (given.dwFlags & STARTF_USESHOWWINDOW) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = given.wShowWindow;
    }
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ERROR_SUCCESS;
}

}  // namespace

int wmain() {
    const std::wstring self = ownPath(), program = windowProgram(self);
    if (aloneInNewConsole()) {
        ShowWindow(GetConsoleWindow(), SW_HIDE);
        FreeConsole();
    } else {
        const CommandLine commandLine;
        if (commandLine.exitStatus()) return *commandLine.exitStatus();
    }
    if (const DWORD error = start(program)) {
        report(Stream::Error,
               corvana::usage::errorLine("cannot start " + fileName(program) +
                                         ", which belongs beside " + fileName(self) + " in " +
                                         folderOf(self) + ": " + errorText(error)));
        return 1;
    }
    return 0;
}
