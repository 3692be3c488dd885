// SPDX-License-Identifier: MIT
// corvana-argecho.exe: a windowed program that writes, as one line of JSON
// into arguments.json beside itself, the arguments it was given
// (CommandLineToArgvW's reading of its command line) and what those read back
// as once the console companion has quoted them for the window program. The
// tests put it beside corvana-timer.com in the window program's place, and
// run it with odd arguments of its own.

#include <windows.h>
// windows.h first: shellapi.h builds on its types.
#include <shellapi.h>

#include <string>
#include <vector>

#include "childcommandline.h"
#include "probejson.h"

namespace {

std::vector<std::wstring> argumentsOf(const wchar_t *commandLine) {
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(commandLine, &count);
    std::vector<std::wstring> args(wide, wide + count);
    LocalFree(wide);
    return args;
}

std::string jsonList(const std::vector<std::wstring> &args) {
    std::string out = "[";
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (i > 1) out += ',';
        out += corvana::probe::quoted(args[i]);
    }
    return out + "]";
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::vector<std::wstring> given = argumentsOf(GetCommandLineW());
    const std::wstring line = corvana::win32::childCommandLine(given);
    const std::string json = "{\"arguments\":" + jsonList(given) +
                             ",\"read back\":" + jsonList(argumentsOf(line.c_str())) + "}\n";

    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
    path.erase(path.find_last_of(L'\\') + 1);
    // Written whole under another name first: the test waits for the file.
    const std::wstring partial = path + L"arguments.part", done = path + L"arguments.json";
    HANDLE file =
        CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, json.data(), static_cast<DWORD>(json.size()), &written, nullptr);
    CloseHandle(file);
    return ok && MoveFileExW(partial.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
