// SPDX-License-Identifier: MIT
// corvana-timer.com, beside corvana-timer.exe: a console program, which a
// prompt finds first when "corvana-timer" is typed (.COM comes before .EXE)
// and waits for. It answers --help, --version and a wrong command line in
// the prompt's console, in order with what the user types next and with
// %ERRORLEVEL% set, and otherwise starts the window program with the same
// command line and returns at once, as a windowed program does.
#include <windows.h>

#include <string>

#include "commandline.h"
#include "console.h"
#include "usage.h"

namespace {

// The command line after the program's own name, as it was given: quotes
// and all, for the window program to read it again.
const wchar_t *argumentsOf(const wchar_t *line) {
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"') quoted = !quoted;
    return line;
}

}  // namespace

int wmain() {
    const corvana::win32::CommandLine commandLine;
    if (commandLine.exitStatus()) return *commandLine.exitStatus();

    // The window program beside this one: the same name with .exe.
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) ==
           path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    path.replace(path.size() - 4, 4, L".exe");

    std::wstring line = L"\"" + path + L"\"" + argumentsOf(GetCommandLineW());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        corvana::win32::report(corvana::win32::Stream::Error,
                               corvana::usage::errorLine("cannot start corvana-timer.exe, which "
                                                         "belongs beside corvana-timer.com"));
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
