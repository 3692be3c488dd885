// SPDX-License-Identifier: MIT
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include "alarmtone.h"
#include "platformbell.h"

namespace corvana {

// Plays tones through Qt Multimedia. QAudioSink pulls the tone from a buffer on its own, so
// play() only sets it going. Lives on the GUI thread (it needs an event loop).
// Qt 6.4's PulseAudio sink waits in start() for the server to set up the stream: a server that
// is stuck rather than gone would stall the GUI thread, one more reason Linux uses libpulse.
class QtAlarmTone final : public QObject, public AlarmTone {
    Q_OBJECT

public:
    // bell is called on the GUI thread when there is no output device or it refuses the tone.
    explicit QtAlarmTone(Bell bell = ringPlatformBell, QObject *parent = nullptr);
    ~QtAlarmTone() override;

    // Each tone gets a sink of its own, so one still draining does not silence the next tick;
    // beyond two at once the new tone is dropped rather than piled up.
    void play(unsigned frequencyHz, unsigned durationMs) override;

private:
    Bell m_bell;
    int m_playing = 0;
};

// The tone in the device's own format: every channel the same, in any of Qt's sample formats.
// Empty for a format Qt does not name.
QByteArray renderTone(unsigned frequencyHz, unsigned durationMs, const QAudioFormat &format);

}  // namespace corvana
