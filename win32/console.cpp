// SPDX-License-Identifier: MIT
#include "console.h"

#include <windows.h>

#include <string>

#include "widetext.h"

namespace corvana::win32 {
namespace {

bool writeAll(HANDLE handle, const std::string &bytes) {
    DWORD written = 0;
    return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

void report(Stream stream, std::string_view text) {
    const DWORD which = stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    const std::string bytes = withCrLf(text);
    HANDLE handle = GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN &&
        writeAll(handle, bytes))
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        // The console's own output: the standard handles were set before
        // the program had a console. Wide, so that it shows whatever the
        // console's code page.
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            const std::wstring wide = widen(bytes);
            DWORD written = 0;
            // The prompt came back when the program started: begin on a line of its own.
            WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
            const bool done = WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()),
                                            &written, nullptr);
            CloseHandle(console);
            FreeConsole();
            if (done) return;
        } else {
            FreeConsole();
        }
    }
    MessageBoxW(nullptr, widen(text).c_str(), L"Corvana Timer",
                MB_OK | (stream == Stream::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace corvana::win32
