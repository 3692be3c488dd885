// SPDX-License-Identifier: MIT
#include "buttons.h"

#include "announcements.h"
#include "keyentry.h"
#include "texts.h"
#include "timerstate.h"
#include "windowops.h"

namespace corvana {

// Moves the timer between rest, a run and an alarm, with Running and Alarming in the shared
// TimerState deciding what a click means. Each change is made in the state and mirrored in the
// window, then announced last. Alarming is tested in every branch, so during an alarm a click can
// only acknowledge it.
void BtnStartClick(WindowOps &window) {
    auto &st = TimerState;
    if (st.Alarming == 0 && st.Running == 1) {
        // No pause: a stop reloads the full duration.
        window.setTimerEnabled(WindowTimer::Sec, false);
        window.setStartCaption(texts::Run);
        st.Running = 0;
        st.SecsLeft = st.SecsSet;
        SplitSecs(st.SecsLeft);
        ShowDigits(window);
        window.announce(announcements::stopped(st.SecsSet));
    } else if (st.Alarming == 0 && st.Running == 0) {
        StartCountdown(window);
    } else if (st.Alarming == 1) {
        window.setTimerEnabled(WindowTimer::Beep, false);
        window.setAlarmSounding(false);
        st.Alarming = 0;
        window.setStartCaption(texts::Run);
        window.setWindowColour(WindowColour::BtnFace);
        window.callAttention(false);
        window.announce(announcements::acknowledged());
    }
}

// Works from any state. Digits, SecsLeft and SecsSet are cleared together, so no old duration is
// left for a later stop to reload.
void BtnClearClick(WindowOps &window) {
    auto &st = TimerState;
    window.setTimerEnabled(WindowTimer::Sec, false);
    st.Running = 0;
    st.Digits.fill(0);
    window.setTimeField(TimeField::Hours, texts::ZeroField);
    window.setTimeField(TimeField::Minutes, texts::ZeroField);
    window.setTimeField(TimeField::Seconds, texts::ZeroField);
    st.SecsLeft = 0;
    st.SecsSet = 0;
    // Alarming stays as it is: the next RUN/STP click acknowledges a silenced alarm.
    window.setTimerEnabled(WindowTimer::Beep, false);
    window.setAlarmSounding(false);
    window.setStartCaption(texts::Run);
    window.announce(st.Alarming != 0 ? announcements::silenced() : announcements::cleared());
}

// With Alarming at 1, BtnStartClick can only reach its acknowledging branch; without this test a
// late click would start or stop a run.
void NotificationStopClick(WindowOps &window) {
    if (TimerState.Alarming == 1) BtnStartClick(window);
}

}  // namespace corvana
