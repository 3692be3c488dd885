// SPDX-License-Identifier: MIT
#include "alarmtone.h"
#include "pulsealarmtone.h"

namespace corvana::qt {

std::unique_ptr<AlarmTone> createAlarmTone() {
    // The free desktops talk to the sound server directly: Qt 6.4's PulseAudio backend keeps a
    // single connection for the life of the process and never makes a new one once the server
    // has been gone for a few seconds, so a restarted server would leave the alarm silent; and
    // a server that is stuck would hold the GUI thread in QAudioSink::start().
    return std::make_unique<PulseAlarmTone>();
}

}  // namespace corvana::qt
