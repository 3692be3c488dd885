// SPDX-License-Identifier: MIT
// The tones found in a monitor recording.
#pragma once

#include <QString>
#include <vector>

#include "monitorrecorder.h"
#include "toneanalysis.h"

namespace corvana::testing {

// Louder than this counts as sound: a tenth of the tone's level, far above the silence.
int heardThreshold();

// The bursts heard so far.
std::vector<Burst> heardTones(MonitorRecorder &recorder);

// Runs the event loop until `count` bursts are in the recording and `quietMs` of recording
// follow the last, so it is complete and nothing else came right after; or until timeoutMs.
std::vector<Burst> waitForTones(MonitorRecorder &recorder, std::size_t count, int quietMs = 300,
                                int timeoutMs = 20000);

// Runs the event loop until the recording has grown by ms; false if it stalled.
bool recordFor(MonitorRecorder &recorder, int ms, int timeoutMs = 20000);

double toMs(std::size_t samples);
// "at 1234.5 ms for 165.0 ms, ..." for failure messages.
QString describe(const std::vector<Burst> &bursts);

}  // namespace corvana::testing
