// SPDX-License-Identifier: MIT
#include "alarm.h"

#include "timerstate.h"
#include "windowops.h"

namespace corvana {

void TimerSecTimer(WindowOps &window) {
    auto &st = TimerState;
    st.SecsLeft = st.SecsLeft - 1;
    if (st.SecsLeft > 0) {
        SplitSecs(st.SecsLeft);
        ShowDigits(window);
        return;
    }

    window.setTimerEnabled(WindowTimer::Sec, false);
    st.Running = 0;
    // The end of a run shows the full duration, never 00:00:00.
    st.SecsLeft = st.SecsSet;
    SplitSecs(st.SecsLeft);
    ShowDigits(window);
    window.setTimerEnabled(WindowTimer::Beep, true);
    window.setAlarmSounding(true);
    // Coming back to the window, Space stops the alarm. Before TOP is ticked:
    // a reader would speak that change of a focused box.
    window.focusStartButton();
    if (st.OnTop == 0) {
        st.OnTop = 1;
        // Ticking the box runs CBTopClick, which moves the window on top.
        window.checkTop();
    }
    // On top is not enough when the window is minimised, on another
    // workspace or behind a fullscreen one.
    window.callAttention(true);
    st.Alarming = 1;
}

void TimerBeepTimer(WindowOps &window) {
    auto &st = TimerState;
    if (!window.muteChecked()) window.beep(ToneFrequencyHz, ToneDurationMs);

    st.BlinkCount = static_cast<std::uint16_t>(st.BlinkCount + 1);
    const unsigned n = st.BlinkCount;
    if (n % 4 == 0)
        window.setWindowColour(WindowColour::BtnFace);
    else if (n % 2 == 0)
        window.setWindowColour(WindowColour::Red);
    if (st.BlinkCount > BlinkWrap) st.BlinkCount = 0;
}

void CBTopClick(WindowOps &window) {
    const bool top = window.topChecked();
    TimerState.OnTop = top ? 1 : 0;
    window.setStayOnTop(top);
}

void FormLayerChange(WindowOps &window, bool onTop) {
    // The layer TOP asked for, reported back, changes nothing. Another
    // program's move (the window menu's Keep Above, a pager) is the user's
    // own choice: it is not undone, and an alarm that finds the window on
    // top already leaves it so.
    if ((TimerState.OnTop == 1) == onTop) return;
    TimerState.OnTop = onTop ? 1 : 0;
    window.setTopShown(onTop);
}

}  // namespace corvana
