// SPDX-License-Identifier: MIT
#include "pulselibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace corvana::qt {
namespace {

// Opens libpulse at most once per process and fills a table of its function pointers. load() runs
// open() under a once_flag and keeps the result, success or failure, in a static. Later calls
// therefore return the same pointer or the same error without trying again.
struct Loaded {
    PulseLibrary library;
    bool ok = false;
    std::string error;
};

Loaded open() {
    Loaded loaded;
    // The versioned name: the unversioned one belongs to the development package.
    void *handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        loaded.error = why ? why : "cannot open libpulse.so.0";
        return loaded;
    }
// For pa_strerror, #name gives the symbol to look up and decltype(&::name) its type from the
// header; the first missing symbol ends open() with ok still false.
#define CORVANA_PULSE_RESOLVE(name)                                                  \
    loaded.library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!loaded.library.name) {                                                      \
        loaded.error = "libpulse.so.0 lacks " #name;                                 \
        return loaded;                                                               \
    }
    CORVANA_PULSE_FUNCTIONS(CORVANA_PULSE_RESOLVE)
#undef CORVANA_PULSE_RESOLVE
    // The handle stays open for the life of the process.
    loaded.ok = true;
    return loaded;
}

}  // namespace

const PulseLibrary *PulseLibrary::load(std::string &error) {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = open(); });
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

}  // namespace corvana::qt
