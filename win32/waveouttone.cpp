// SPDX-License-Identifier: MIT
#include "waveouttone.h"

#include "tonegenerator.h"

namespace corvana::win32 {

WaveOutTone::~WaveOutTone() { close(); }

void WaveOutTone::play(unsigned frequencyHz, unsigned durationMs) {
    if (frequencyHz != m_frequencyHz || durationMs != m_durationMs) {
        close();
        fill(frequencyHz, durationMs);
    }
    m_releasing = false;
    if (!m_device && !open()) {
        MessageBeep(MB_OK);
        return;
    }
    Buffer *buffer = freeBuffer();
    // Both earlier tones still queued a whole alarm tick later: the device
    // has stopped playing. Start again with a fresh one at the next tone.
    if (!buffer ||
        waveOutWrite(m_device, &buffer->header, sizeof buffer->header) != MMSYSERR_NOERROR) {
        close();
        MessageBeep(MB_OK);
    }
}

void WaveOutTone::release() {
    if (playing())
        m_releasing = true;
    else
        close();
}

void WaveOutTone::done() {
    if (m_releasing && !playing()) close();
}

bool WaveOutTone::playing() const {
    if (!m_device) return false;
    for (const Buffer &b : m_buffers)
        if (b.prepared && !(b.header.dwFlags & WHDR_DONE)) return true;
    return false;
}

void WaveOutTone::fill(unsigned frequencyHz, unsigned durationMs) {
    m_frequencyHz = frequencyHz;
    m_durationMs = durationMs;
    for (Buffer &b : m_buffers) b.samples = generateTone(frequencyHz, durationMs);
}

bool WaveOutTone::open() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = ToneSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = format.nChannels * format.wBitsPerSample / 8;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    const DWORD callback = m_window ? CALLBACK_WINDOW : CALLBACK_NULL;
    if (waveOutOpen(&m_device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(m_window), 0,
                    callback) != MMSYSERR_NOERROR) {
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
    m_releasing = false;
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
