// SPDX-License-Identifier: MIT
#include "durationharness.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "durationargument.h"
#include "fakewindow.h"
#include "keyentry.h"
#include "timerstate.h"

namespace corvana::fuzz {
namespace {

[[noreturn]] void broken(const std::vector<std::string> &args, const char *what,
                         const std::string &detail) {
    std::fprintf(stderr, "duration invariant broken: %s (%s)\narguments:", what, detail.c_str());
    for (const std::string &a : args) {
        std::fprintf(stderr, " [");
        for (const unsigned char c : a) std::fprintf(stderr, "%02x", c);
        std::fprintf(stderr, "]");
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

std::string cells(const std::array<std::uint16_t, 6> &digits) {
    std::string out;
    for (const std::uint16_t d : digits) out += std::to_string(d);
    return out;
}

void checkRefusal(const std::vector<std::string> &args, const DurationArgument &d) {
    if (d.Error.size() > 200) broken(args, "refusal longer than a line", d.Error);
    for (const char c : d.Error)
        if (c < 0x20 || c >= 0x7f) broken(args, "refusal with a byte a terminal acts on", d.Error);
}

void checkTaken(const std::vector<std::string> &args, const DurationArgument &d) {
    bool any = false;
    for (const std::uint16_t digit : d.Digits) {
        if (digit > 9) broken(args, "cell beyond 9", cells(d.Digits));
        any = any || digit != 0;
    }
    if (args.empty()) {
        if (any) broken(args, "no argument filled cells", cells(d.Digits));
        return;
    }
    if (!any) broken(args, "zero duration taken", cells(d.Digits));

    // What the display then shows, given back, is the same duration.
    const std::string shown = cells(d.Digits);
    for (const std::string &again :
         {shown, shown.substr(0, 2) + ":" + shown.substr(2, 2) + ":" + shown.substr(4, 2)}) {
        const DurationArgument back = parseDuration(again);
        if (!back.accepted() || back.Digits != d.Digits)
            broken(args, "the display's own text reads otherwise", again + " -> " + back.Error);
    }

    // Its keys start a run of it, as the digits typed and Enter would.
    FormCreate();
    FakeWindow window;
    for (const std::uint16_t key : durationKeys(d.Digits)) ProcessKey(window, key);
    TimerState.Digits = d.Digits;
    const std::uint32_t secs = DigitsToSecs();
    if (TimerState.Running != 1 || TimerState.SecsSet != secs || TimerState.SecsLeft != secs ||
        !window.secEnabled || window.warnings != 0 || window.caption != "STP")
        broken(args, "its keys did not start it", shown);
    const std::string display = window.display();
    if (display != shown.substr(0, 2) + ":" + shown.substr(2, 2) + ":" + shown.substr(4, 2))
        broken(args, "display after its keys", display);
}

}  // namespace

void runDurationInput(const std::uint8_t *data, std::size_t size) {
    std::vector<std::string> args;
    if (size > 0) {
        const std::string_view bytes(reinterpret_cast<const char *>(data), size);
        for (std::size_t start = 0;;) {
            const std::size_t nul = bytes.find('\0', start);
            args.emplace_back(bytes.substr(start, nul - start));
            if (nul == std::string_view::npos) break;
            start = nul + 1;
        }
    }
    const DurationArgument d = parseDurationArguments(args);
    if (d.accepted())
        checkTaken(args, d);
    else
        checkRefusal(args, d);
}

}  // namespace corvana::fuzz
