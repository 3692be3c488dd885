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

// Feeds one NUL-separated argument list to the duration parser twice, for a plain ASCII reader and
// for a UTF-8 one, and aborts on the first property that fails. runDurationInput splits the bytes,
// sends the first result to checkTaken or checkRefusal, then demands the same outcome and cells of
// the second. checkTaken goes on past the parser: it parses the display text again and types the
// keys into a fresh FakeWindow, so parser, key entry and start must agree. Since broken never
// returns, each check may rely on those before it.
[[noreturn]] void broken(const std::vector<std::string> &args, const char *what,
                         const std::string &detail) {
    std::fprintf(stderr, "duration invariant broken: %s (%s)\narguments:", what, detail.c_str());
    for (const std::string &a : args) {
        std::fprintf(stderr, " [");
        // Taken as unsigned so that a byte such as 0xe9 prints as e9 and not sign-extended to
        // ffffffe9.
        for (const unsigned char c : a) std::fprintf(stderr, "%02x", c);
        std::fprintf(stderr, "]");
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

// Joins the cells without padding, so the text has six characters only while each cell is 0-9.
// checkTaken tests that range before it cuts the text by position.
std::string cells(const std::array<std::uint16_t, 6> &digits) {
    std::string out;
    for (const std::uint16_t d : digits) out += std::to_string(d);
    return out;
}

void checkRefusal(const std::vector<std::string> &args, const DurationArgument &d) {
    if (d.Error.size() > 200) broken(args, "refusal longer than a line", d.Error);
    // Works for signed and unsigned char alike: a byte from 0x80 up is either negative, so below
    // 0x20, or above 0x7f.
    for (const char c : d.Error)
        if (c < 0x20 || c >= 0x7f) broken(args, "refusal with a byte a terminal acts on", d.Error);
}

// For a reader who takes UTF-8: well-formed, no control character (C0, DEL,
// C1) and none that turns the text around (bidirectional controls).
void checkUtf8Refusal(const std::vector<std::string> &args, const DurationArgument &d) {
    if (d.Error.size() > 240) broken(args, "UTF-8 refusal longer than a line", d.Error);
    const std::string &e = d.Error;
    for (std::size_t i = 0; i < e.size();) {
        const auto c = static_cast<unsigned char>(e[i]);
        // The lead byte gives the sequence length. 0x80-0xbf can only continue a character, and
        // 0xc0 and 0xc1 could only start an overlong form, so they get 0 and are refused.
        std::size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
        if (n == 0 || c > 0xf4 || i + n > e.size())
            broken(args, "UTF-8 refusal not well-formed", e);
        // Keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for two, three or four
        // bytes. For e2 82 ac that is 2, then 0x82, then 0x20ac.
        char32_t code = n == 1 ? c : c & (0x7f >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(e[i + k]);
            if ((b & 0xc0) != 0x80) broken(args, "UTF-8 refusal not well-formed", e);
            code = (code << 6) | (b & 0x3f);
        }
        // The smallest code point that needs n bytes, indexed by n. e0 80 80 decodes to 0, below
        // 0x800, and so is refused as overlong.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[n] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            broken(args, "UTF-8 refusal not well-formed", e);
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || (code >= 0x202a && code <= 0x202e) ||
            (code >= 0x2066 && code <= 0x2069) || code == 0x200e || code == 0x200f || code == 0x61c)
            broken(args, "UTF-8 refusal with a character a terminal acts on", e);
        i += n;
    }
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
    // Both spellings of the same cells: 000139 and 00:01:39.
    for (const std::string &again :
         {shown, shown.substr(0, 2) + ":" + shown.substr(2, 2) + ":" + shown.substr(4, 2)}) {
        const DurationArgument back = parseDuration(again);
        if (!back.accepted() || back.Digits != d.Digits)
            broken(args, "the display's own text reads otherwise", again + " -> " + back.Error);
    }

    // Its keys start a run of it, as the digits typed and Enter would.
    FormCreate();
    // The keys act on TimerState, which outlives the window, so it is reset before them.
    FakeWindow window;
    for (const std::uint16_t key : durationKeys(d.Digits)) ProcessKey(window, key);
    // The expected seconds must come from the parsed cells, not from what the keys left in
    // TimerState. The display check below still tests the keys, since it reads the window's
    // fields.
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
        // NUL separates and does not terminate: "5" followed by NUL gives "5" and an empty
        // argument. For the last piece nul is npos, and substr cuts the oversized length at the
        // end.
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
    // Where the reader takes UTF-8 only the message may differ.
    const DurationArgument u = parseDurationArguments(args, Charset::Utf8);
    // The cells are compared for refusals too, not only for durations taken.
    if (u.accepted() != d.accepted() || u.Digits != d.Digits)
        broken(args, "UTF-8 reader changes the duration", u.Error + " / " + d.Error);
    if (!u.accepted()) checkUtf8Refusal(args, u);
}

}  // namespace corvana::fuzz
