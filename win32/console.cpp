// SPDX-License-Identifier: MIT
#include "console.h"

#include <windows.h>

#include <string>

#include "usage.h"
#include "widetext.h"

namespace corvana::win32 {
namespace {

enum class Written { Done, Failed, NoHandle };

std::string withCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// To the standard handle the program was given, if it was given one.
Written writeToHandle(Stream stream, std::string_view text) {
    HANDLE handle = GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN)
        return Written::NoHandle;
    const std::string bytes = withCrLf(text);
    DWORD written = 0, mode = 0;
    // A console of its own (the companion's): wide, whatever its code page.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = widen(bytes);
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr)
                   ? Written::Done
                   : Written::Failed;
    }
    const bool done =
        WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    // A disk file keeps what it was given in the system's cache: ask for it
    // to be stored, so that a full disk is told now. Pipes and consoles
    // have nothing to flush.
    if (done && GetFileType(handle) == FILE_TYPE_DISK && !FlushFileBuffers(handle))
        return Written::Failed;
    return done ? Written::Done : Written::Failed;
}

bool writeToParentConsole(std::string_view text) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    // The console's own output: the standard handles were set before the
    // program had a console. Wide, so that it shows whatever the console's
    // code page.
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    bool done = false;
    if (console != INVALID_HANDLE_VALUE) {
        const std::wstring wide = widen(withCrLf(text));
        DWORD written = 0;
        // The prompt came back when the program started: begin on a line of its own.
        WriteConsoleW(console, L"\r\n", 2, &written, nullptr);
        done =
            WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        CloseHandle(console);
    }
    FreeConsole();
    return done;
}

void showBox(Stream stream, std::string_view text) {
    MessageBoxW(nullptr, widen(text).c_str(), L"Corvana Timer",
                MB_OK | (stream == Stream::Error ? MB_ICONERROR : MB_ICONINFORMATION));
}

}  // namespace

std::string errorText(DWORD error) {
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.pop_back();
    if (text.empty()) return "error " + std::to_string(error);
    return narrow(text);
}

void report(Stream stream, std::string_view text) {
    if (writeToHandle(stream, text) == Written::Done) return;
    if (writeToParentConsole(text)) return;
    showBox(stream, text);
}

int answer(std::string_view text, std::string_view boxText) {
    switch (writeToHandle(Stream::Output, text)) {
        case Written::Done:
            return 0;
        case Written::Failed: {
            const DWORD error = GetLastError();
            // Only where the output went: a box would hold up the script
            // that redirected it.
            writeToHandle(Stream::Error,
                          usage::errorLine("cannot write to standard output: " + errorText(error)));
            return 1;
        }
        case Written::NoHandle:
            break;
    }
    if (!writeToParentConsole(text)) showBox(Stream::Output, boxText);
    return 0;
}

}  // namespace corvana::win32
