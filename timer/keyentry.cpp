// SPDX-License-Identifier: MIT
#include "keyentry.h"

#include <algorithm>

#include "announcements.h"
#include "texts.h"
#include "timerstate.h"
#include "windowops.h"

namespace corvana {

void ProcessKey(WindowOps &window, std::uint16_t key) {
    auto &st = TimerState;
    const auto digit = static_cast<std::uint16_t>(key - Vk0);
    if (st.Alarming != 0 || st.Running != 0) {
        // The keys that would have set or started a run say why they did not.
        if (digit < 10 || key == VkReturn)
            window.announce(st.Alarming != 0 ? announcements::alarmOn()
                                             : announcements::timeLeft(st.SecsLeft));
        return;
    }

    if (digit < 10) {
        // The first digit after a start, stop or finished run begins a new
        // entry rather than editing the duration on display.
        if (st.SecsSet > 0) {
            st.SecsSet = 0;
            st.Digits.fill(0);
        }
        std::shift_left(st.Digits.begin(), st.Digits.end(), 1);
        st.Digits.back() = digit;
        ShowDigits(window);
        const auto &d = st.Digits;
        window.announce(
            announcements::entered(d[0] * 10u + d[1], d[2] * 10u + d[3], d[4] * 10u + d[5]));
    } else if (key == VkReturn) {
        StartCountdown(window);
    }
}

void FormActivate(WindowOps &window) {
    const auto &st = TimerState;
    if (st.Alarming != 0)
        window.announce(announcements::alarmOn());
    else if (st.Running != 0)
        window.announce(announcements::timeLeft(st.SecsLeft));
}

void StartCountdown(WindowOps &window) {
    auto &st = TimerState;
    // A stopped or finished duration runs again in full; the cells are only
    // read for a fresh entry. A refused start leaves the state untouched,
    // SecsLeft included.
    const std::uint32_t secs = st.SecsSet == 0 ? DigitsToSecs() : st.SecsSet;
    if (secs > 0) {
        st.SecsLeft = secs;
        st.SecsSet = secs;
        window.setTimerEnabled(WindowTimer::Sec, true);
        window.setStartCaption(texts::Stop);
        st.Running = 1;
        window.announce(announcements::started(secs));
    } else {
        window.showWarning(texts::WarningTitle, texts::ZeroDurationWarning);
    }
}

}  // namespace corvana
