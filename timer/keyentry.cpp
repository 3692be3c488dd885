// SPDX-License-Identifier: MIT
#include "keyentry.h"

#include <algorithm>

#include "texts.h"
#include "timerstate.h"
#include "windowops.h"

namespace corvana {

void ProcessKey(WindowOps &window, std::uint16_t key) {
    auto &st = TimerState;
    if (st.Alarming != 0 || st.Running != 0) return;

    const auto digit = static_cast<std::uint16_t>(key - Vk0);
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
    } else if (key == VkReturn) {
        StartCountdown(window);
    }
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
    } else {
        window.showWarning(texts::WarningTitle, texts::ZeroDurationWarning);
    }
}

}  // namespace corvana
