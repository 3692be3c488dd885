// SPDX-License-Identifier: MIT
#include "alarmtone.h"

#ifdef CORVANA_TONE_QT
#include "qtalarmtone.h"
#else
#include "pulsealarmtone.h"
#endif

namespace corvana {

std::unique_ptr<AlarmTone> createAlarmTone() {
#ifdef CORVANA_TONE_QT
    return std::make_unique<QtAlarmTone>();
#else
    // Linux talks to the sound server itself: Qt 6.4's PulseAudio backend keeps a single
    // connection for the life of the process and never makes a new one once the server has
    // been gone for a few seconds, so a restarted server would leave the alarm silent.
    return std::make_unique<PulseAlarmTone>();
#endif
}

}  // namespace corvana
