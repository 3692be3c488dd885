// SPDX-License-Identifier: MIT
#include "interrupttime.h"

#include <windows.h>

namespace corvana::win32 {
namespace {

using QueryInterruptTimeFn = VOID(WINAPI *)(PULONGLONG);

// Looked up at run time: linking it would tie the program to an API set that
// older Windows and Wine do not have.
QueryInterruptTimeFn preciseInterruptTime() {
    static const QueryInterruptTimeFn fn = [] {
        HMODULE base = GetModuleHandleW(L"kernelbase.dll");
        return base ? reinterpret_cast<QueryInterruptTimeFn>(reinterpret_cast<void *>(
                          GetProcAddress(base, "QueryInterruptTimePrecise")))
                    : nullptr;
    }();
    return fn;
}

}  // namespace

std::int64_t interruptTimeNs() {
    if (QueryInterruptTimeFn fn = preciseInterruptTime()) {
        ULONGLONG hundredNs = 0;
        fn(&hundredNs);
        return static_cast<std::int64_t>(hundredNs) * 100;
    }
    // Counts sleep as well, in whole milliseconds.
    return static_cast<std::int64_t>(GetTickCount64()) * 1'000'000;
}

}  // namespace corvana::win32
