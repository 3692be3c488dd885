// SPDX-License-Identifier: MIT
#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include "alarmtone.h"
#include "platformbell.h"

class QThread;

namespace corvana {

class QtToneWorker;

// Plays tones through Qt Multimedia, from a worker thread this object owns. Qt 6.4's PulseAudio
// sink waits in start() for the server to set up the stream, for as long as a server that is
// stuck rather than gone keeps its socket open: on the worker that costs a few tones, on the GUI
// thread it would freeze the window. Linux uses libpulse for another reason, see the factory.
class QtAlarmTone final : public QObject, public AlarmTone {
    Q_OBJECT

public:
    // bell is called on the GUI thread when there is no output device, it refuses the tone, or
    // the worker has been stuck in the sound server for a while.
    explicit QtAlarmTone(Bell bell = ringPlatformBell, QObject *parent = nullptr);
    // Returns within a couple of seconds even if the worker is stuck in the sound server.
    ~QtAlarmTone() override;

    // Only hands the tone to the worker. While the worker is busy only the newest request
    // waits: alarm ticks that pile up behind a stuck server must not keep ringing later. Once it
    // has been stuck for a while, the bell rings in place of the tone.
    void play(unsigned frequencyHz, unsigned durationMs) override;

private:
    Bell m_bell;
    bool m_stuckReported = false;
    QThread *m_thread;
    QtToneWorker *m_worker;  // lives in m_thread
};

// The tone in the device's own format: every channel the same, in any of Qt's sample formats.
// Empty for a format Qt does not name.
QByteArray renderTone(unsigned frequencyHz, unsigned durationMs, const QAudioFormat &format);

}  // namespace corvana
