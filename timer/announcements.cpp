// SPDX-License-Identifier: MIT
#include "announcements.h"

#include "texts.h"

namespace corvana::announcements {
namespace {

// Builds the spoken sentences from durations and button captions. add appends one field with its
// unit, skipping zeros and setting a space only between fields, and the sentences are put together
// on top of that. Nothing here keeps state.
void add(std::string &out, std::uint32_t n, const char *unit) {
    if (n == 0) return;
    if (!out.empty()) out += ' ';
    out += std::to_string(n) + ' ' + unit + (n == 1 ? "" : "s");
}

std::string said(std::string_view caption) { return std::string(texts::spokenName(caption)); }

// The full stop sets the button's new name apart from the sentence after it.
std::string caption(std::string_view c) { return said(c) + ". "; }

}  // namespace

// Fields are not carried over: 0, 0, 99 gives "99 seconds", while the overload for plain seconds
// makes "1 minute 39 seconds" of 99.
std::string duration(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds) {
    std::string out;
    add(out, hours, "hour");
    add(out, minutes, "minute");
    add(out, seconds, "second");
    return out.empty() ? "0 seconds" : out;
}

std::string duration(std::uint32_t secs) {
    // For 3690 this gives 1 hour, 1 minute and 30 seconds.
    return duration(secs / 3600u, secs % 3600u / 60u, secs % 60u);
}

std::string entered(std::uint32_t hours, std::uint32_t minutes, std::uint32_t seconds) {
    return duration(hours, minutes, seconds);
}

std::string started(std::uint32_t secs) {
    return caption(texts::Stop) + "Counting down " + duration(secs);
}

std::string stopped(std::uint32_t secs) {
    return caption(texts::Run) + "Stopped, " + duration(secs) + " set";
}

std::string timeLeft(std::uint32_t secs) { return duration(secs) + " left"; }

std::string alarmOn() {
    return std::string(texts::AlarmNotice) + ", " + said(texts::Stop) + " acknowledges";
}

std::string acknowledged() { return caption(texts::Run) + "Alarm acknowledged"; }

std::string cleared() { return caption(texts::Run) + "Cleared"; }

std::string silenced() {
    return caption(texts::Run) + "Alarm silenced, " + said(texts::Run) + " acknowledges it";
}

}  // namespace corvana::announcements
