// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

namespace corvana {

enum class TimeField { Hours, Minutes, Seconds };
enum class WindowTimer { Sec, Beep };
enum class WindowColour { BtnFace, Red };

// Everything the timer logic may do to its window. The real window implements
// it with widgets; the tests implement it with a recorder.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual void setTimeField(TimeField field, std::string_view text) = 0;
    virtual void setStartCaption(std::string_view caption) = 0;
    // Enabling an enabled timer, or disabling a disabled one, changes nothing:
    // its interval is not restarted.
    virtual void setTimerEnabled(WindowTimer timer, bool enabled) = 0;
    virtual void setWindowColour(WindowColour colour) = 0;
    virtual bool muteChecked() const = 0;
    virtual bool topChecked() const = 0;
    // Ticks the TOP box. As with a click by the user, a change of state runs
    // CBTopClick.
    virtual void checkTop() = 0;
    // Moves the window into or out of the always-on-top layer; it keeps its
    // position and size.
    virtual void setStayOnTop(bool onTop) = 0;
    // Shows TOP ticked or clear without running CBTopClick: the window is in
    // that layer already, put there by the window manager.
    virtual void setTopShown(bool ticked) = 0;
    // The alarm starts to sound (true): TimerBeep is on, and its ticks sound
    // the tone unless Mute is ticked. Or it falls silent (false): it was
    // acknowledged, or CLR silenced it, which says so whether an alarm
    // sounded or not. While it sounds the window may hold its sound output
    // ready and tell assistive technology.
    virtual void setAlarmSounding(bool sounding) = 0;
    // The alarm has started (true) or been acknowledged (false). While it is
    // on, the window shows itself to the user wherever it is (minimised, on
    // another workspace) without taking the keyboard focus, and asks the
    // desktop for attention; acknowledging withdraws the request.
    virtual void callAttention(bool on) = 0;
    // Gives the window's own focus to the RUN/STP button, so that the window
    // has it there when the user comes back to it. An inactive window stays
    // inactive, and the keyboard stays with the program that has it.
    virtual void focusStartButton() = 0;
    // Starts a tone and returns at once; the tone plays on by itself.
    virtual void beep(unsigned frequencyHz, unsigned durationMs) = 0;
    // Tells a screen reader what just happened (texts from announcements.h);
    // nothing shows on screen.
    virtual void announce(std::string_view text) = 0;
    // Shows a modal box with one OK button and returns when it is closed.
    virtual void showWarning(std::string_view title, std::string_view text) = 0;
};

}  // namespace corvana
