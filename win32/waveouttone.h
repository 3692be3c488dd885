// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>
// windows.h first: the others build on its types.
#include <mmsystem.h>

#include <array>
#include <cstdint>
#include <vector>

namespace corvana::win32 {

// The alarm tone through waveOut, from the shared sample generator. The
// device stays open from the first tone of an alarm until the last one has
// played: closing it right after a tone cuts the tone short on some drivers.
// play() queues the samples and returns; the driver plays them on its own
// and tells `window` with MM_WOM_DONE, which the window passes to done().
// Without a device (none there, or one that failed) the tone is the
// system's bell, and the next tone tries the device again.
class WaveOutTone {
public:
    WaveOutTone() = default;
    WaveOutTone(const WaveOutTone &) = delete;
    WaveOutTone &operator=(const WaveOutTone &) = delete;
    ~WaveOutTone();

    void play(unsigned frequencyHz, unsigned durationMs);

    // The alarm is over: the device goes once the tone that still plays has ended.
    void release();

    // MM_WOM_DONE: the driver is done with a tone.
    void done();

    // Stops at once and lets the device go.
    void close();

    // Where MM_WOM_DONE goes; set before the first tone.
    void setWindow(HWND window) { m_window = window; }

private:
    struct Buffer {
        std::vector<std::int16_t> samples;
        WAVEHDR header{};
        bool prepared = false;
    };

    bool open();
    bool playing() const;
    Buffer *freeBuffer();
    void fill(unsigned frequencyHz, unsigned durationMs);

    HWND m_window = nullptr;
    HWAVEOUT m_device = nullptr;
    bool m_releasing = false;
    // Two, so a tone can be queued while the driver still holds the last one.
    std::array<Buffer, 2> m_buffers;
    unsigned m_frequencyHz = 0;
    unsigned m_durationMs = 0;
};

}  // namespace corvana::win32
