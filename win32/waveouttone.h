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
// device stays open from the first tone of an alarm until a while after its
// end: closing it while a tone is still on its way to the speaker cuts the
// tone short. play() queues the samples and returns; the driver plays them
// on its own. Without a device (none there, or one that failed) the tone is
// the system's bell, and the next tone tries the device again.
class WaveOutTone {
public:
    // The window's timer that lets the device go after an alarm.
    static constexpr UINT_PTR ReleaseTimer = 0x70E;

    WaveOutTone() = default;
    WaveOutTone(const WaveOutTone &) = delete;
    WaveOutTone &operator=(const WaveOutTone &) = delete;
    ~WaveOutTone();

    // The window whose ReleaseTimer closes the device; set before the first tone.
    void setWindow(HWND window) { m_window = window; }

    // An alarm is about to sound: opens the device ahead of its first tone,
    // on a thread of its own, as opening can take a good part of a tick.
    void prepare(unsigned frequencyHz, unsigned durationMs);

    void play(unsigned frequencyHz, unsigned durationMs);

    // The alarm is over: the device goes once the last tone has surely been
    // heard, when the window's ReleaseTimer calls releaseDue().
    void release();
    void releaseDue();

    // Stops at once and lets the device go.
    void close();

private:
    struct Buffer {
        std::vector<std::int16_t> samples;
        WAVEHDR header{};
        bool prepared = false;
    };

    bool open();
    static DWORD WINAPI openOnThread(void *tone);
    // Waits for an open that prepare() started.
    void settle();
    Buffer *freeBuffer();
    void fill(unsigned frequencyHz, unsigned durationMs);

    HWND m_window = nullptr;
    HWAVEOUT m_device = nullptr;
    // Only the opening thread touches the device and the buffers until settle().
    HANDLE m_opening = nullptr;
    // Two, so a tone can be queued while the driver still holds the last one.
    std::array<Buffer, 2> m_buffers;
    unsigned m_frequencyHz = 0;
    unsigned m_durationMs = 0;
};

}  // namespace corvana::win32
