// SPDX-License-Identifier: MIT
#include "waveouttone.h"

#include "tonegenerator.h"

namespace corvana::win32 {

WaveOutTone::~WaveOutTone() { close(); }

void WaveOutTone::prepare(unsigned frequencyHz, unsigned durationMs) {
    settle();
    if (m_window) KillTimer(m_window, ReleaseTimer);
    if (frequencyHz != m_frequencyHz || durationMs != m_durationMs) {
        close();
        fill(frequencyHz, durationMs);
    }
    if (!m_device) m_opening = CreateThread(nullptr, 0, openOnThread, this, 0, nullptr);
}

DWORD WINAPI WaveOutTone::openOnThread(void *tone) {
    static_cast<WaveOutTone *>(tone)->open();
    return 0;
}

void WaveOutTone::settle() {
    if (!m_opening) return;
    WaitForSingleObject(m_opening, INFINITE);
    CloseHandle(m_opening);
    m_opening = nullptr;
}

void WaveOutTone::play(unsigned frequencyHz, unsigned durationMs) {
    settle();
    if (frequencyHz != m_frequencyHz || durationMs != m_durationMs) {
        close();
        fill(frequencyHz, durationMs);
    }
    if (m_window) KillTimer(m_window, ReleaseTimer);
    if (!m_device && !open()) {
        MessageBeep(MB_OK);
        return;
    }
    Buffer *buffer = freeBuffer();
    // No free buffer means both earlier tones are still queued a whole alarm
    // tick later: the device has stopped playing. That, or a failed write,
    // lets the device go; the next tone opens a fresh one.
    if (!buffer ||
        waveOutWrite(m_device, &buffer->header, sizeof buffer->header) != MMSYSERR_NOERROR) {
        close();
        MessageBeep(MB_OK);
    }
}

void WaveOutTone::release() {
    settle();
    // A tone is queued ahead of what the speaker plays by the driver's and
    // the sound server's latency; a second covers the last tone and that.
    if (m_device && m_window)
        SetTimer(m_window, ReleaseTimer, 1000, nullptr);
    else
        close();
}

void WaveOutTone::releaseDue() {
    KillTimer(m_window, ReleaseTimer);
    close();
}

void WaveOutTone::fill(unsigned frequencyHz, unsigned durationMs) {
    m_frequencyHz = frequencyHz;
    m_durationMs = durationMs;
    for (Buffer &b : m_buffers) b.samples = generateTone(frequencyHz, durationMs);
}

bool WaveOutTone::open() {
    // With no device an open can only fail, and under Wine each such try
    // starts waveOut's device thread, a message-only window with it, only
    // for it to end again: a new window every few tones of the alarm.
    // Counting the devices starts nothing.
    if (waveOutGetNumDevs() == 0) return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = ToneSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = format.nChannels * format.wBitsPerSample / 8;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // No callback: a buffer's WHDR_DONE flag says all there is to know.
    if (waveOutOpen(&m_device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        m_device = nullptr;
        return false;
    }
    for (Buffer &b : m_buffers) {
        b.header = WAVEHDR{};
        b.header.lpData = reinterpret_cast<LPSTR>(b.samples.data());
        b.header.dwBufferLength = static_cast<DWORD>(b.samples.size() * sizeof(std::int16_t));
        b.prepared = waveOutPrepareHeader(m_device, &b.header, sizeof b.header) == MMSYSERR_NOERROR;
        if (!b.prepared) {
            close();
            return false;
        }
        // Prepared and not queued: free to write.
        b.header.dwFlags |= WHDR_DONE;
    }
    return true;
}

WaveOutTone::Buffer *WaveOutTone::freeBuffer() {
    for (Buffer &b : m_buffers)
        if (b.header.dwFlags & WHDR_DONE) return &b;
    return nullptr;
}

void WaveOutTone::close() {
    settle();
    if (!m_device) return;
    // Hands every queued buffer back, so none is unprepared while in use.
    waveOutReset(m_device);
    for (Buffer &b : m_buffers) {
        if (b.prepared) waveOutUnprepareHeader(m_device, &b.header, sizeof b.header);
        b.prepared = false;
    }
    waveOutClose(m_device);
    m_device = nullptr;
}

}  // namespace corvana::win32
