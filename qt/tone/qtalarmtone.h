// SPDX-License-Identifier: MIT
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include "alarmtone.h"
#include "platformbell.h"

namespace corvana::qt {

// Plays tones through Qt Multimedia, on the GUI thread: the backend meant for macOS, where Core
// Audio sets an output up at once; no build here plays through it, only its tests do. Each tone
// gets a sink of its own, let go once it has been heard.
class QtAlarmTone final : public QObject, public AlarmTone {
public:
    // bell is called when there is no output device or it refuses the tone.
    explicit QtAlarmTone(Bell bell = ringPlatformBell, QObject *parent = nullptr);

    // Drops the tone while two still play: ticks that come faster than the output plays them
    // out must not pile up.
    void play(unsigned frequencyHz, unsigned durationMs) override;

private:
    Bell m_bell;
    int m_playing = 0;
};

// The tone in the device's own format: every channel the same, in any of Qt's sample formats.
// Empty for a format Qt does not name.
QByteArray renderTone(unsigned frequencyHz, unsigned durationMs, const QAudioFormat &format);

}  // namespace corvana::qt
