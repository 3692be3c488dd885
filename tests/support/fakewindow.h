// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>
#include <vector>

#include "alarm.h"
#include "windowops.h"

namespace corvana {

// A window that records what the timer logic does to it, and keeps the state
// a real window would: field texts, caption, timers, colour, boxes.
class FakeWindow : public WindowOps {
public:
    std::array<std::string, 3> fields{"00", "00", "00"};
    std::string caption = "RUN";
    bool secEnabled = false;
    bool beepEnabled = false;
    // Counts enable calls that actually started a disabled timer: the
    // interval restarts only then.
    int secStarts = 0;
    int beepStarts = 0;
    WindowColour colour = WindowColour::BtnFace;
    bool mute = false;
    bool top = false;
    bool stayOnTop = false;
    bool sounding = false;
    bool attention = false;
    int beeps = 0;
    unsigned lastBeepHz = 0;
    unsigned lastBeepMs = 0;
    int warnings = 0;
    std::string warningTitle;
    std::string warningText;
    // What a screen reader was told, in order (not in the log below).
    std::vector<std::string> said;
    // Every call in order, for tests that check the sequence.
    std::vector<std::string> log;

    void setTimeField(TimeField field, std::string_view text) override {
        fields[static_cast<int>(field)] = text;
        log.push_back("field " + std::to_string(static_cast<int>(field)) + " " + std::string(text));
    }
    void setStartCaption(std::string_view text) override {
        caption = text;
        log.push_back("caption " + caption);
    }
    void setTimerEnabled(WindowTimer timer, bool enabled) override {
        bool &on = timer == WindowTimer::Sec ? secEnabled : beepEnabled;
        if (enabled && !on) ++(timer == WindowTimer::Sec ? secStarts : beepStarts);
        on = enabled;
        log.push_back(std::string(timer == WindowTimer::Sec ? "sec " : "beep ") +
                      (enabled ? "on" : "off"));
    }
    void setWindowColour(WindowColour c) override {
        colour = c;
        log.push_back(c == WindowColour::Red ? "colour red" : "colour face");
    }
    bool muteChecked() const override { return mute; }
    bool topChecked() const override { return top; }
    void checkTop() override {
        log.push_back("check top");
        setTop(true);
    }
    void setStayOnTop(bool on) override {
        stayOnTop = on;
        log.push_back(on ? "layer top" : "layer normal");
    }
    void setTopShown(bool on) override {
        top = on;
        stayOnTop = on;
        log.push_back(on ? "show top" : "show top clear");
    }
    void setAlarmSounding(bool on) override {
        sounding = on;
        log.push_back(on ? "alarm sounds" : "alarm silent");
    }
    void callAttention(bool on) override {
        attention = on;
        log.push_back(on ? "attention on" : "attention off");
    }
    void focusStartButton() override { log.push_back("focus start"); }
    void beep(unsigned hz, unsigned ms) override {
        ++beeps;
        lastBeepHz = hz;
        lastBeepMs = ms;
        log.push_back("beep");
    }
    void announce(std::string_view text) override { said.emplace_back(text); }
    void showWarning(std::string_view title, std::string_view text) override {
        ++warnings;
        warningTitle = title;
        warningText = text;
        log.push_back("warning");
    }

    // The user (or the program) toggles TOP: like a check box, a change of
    // state runs the click handler.
    void setTop(bool on) {
        if (top == on) return;
        top = on;
        CBTopClick(*this);
    }
    std::string display() const { return fields[0] + ":" + fields[1] + ":" + fields[2]; }
};

}  // namespace corvana
