// SPDX-License-Identifier: MIT
#pragma once

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/scache.h>
#include <pulse/stream.h>

#include <string>

namespace corvana::qt {

// The functions of the PulseAudio client library the alarm tone uses.
// clang-format off
#define CORVANA_PULSE_FUNCTIONS(X) \
    X(pa_context_connect) \
    X(pa_context_disconnect) \
    X(pa_context_errno) \
    X(pa_context_get_state) \
    X(pa_context_new_with_proplist) \
    X(pa_context_play_sample_with_proplist) \
    X(pa_context_unref) \
    X(pa_mainloop_dispatch) \
    X(pa_mainloop_free) \
    X(pa_mainloop_get_api) \
    X(pa_mainloop_new) \
    X(pa_mainloop_poll) \
    X(pa_mainloop_prepare) \
    X(pa_mainloop_wakeup) \
    X(pa_operation_unref) \
    X(pa_proplist_free) \
    X(pa_proplist_new) \
    X(pa_proplist_sets) \
    X(pa_stream_connect_upload) \
    X(pa_stream_disconnect) \
    X(pa_stream_finish_upload) \
    X(pa_stream_get_state) \
    X(pa_stream_new_with_proplist) \
    X(pa_stream_unref) \
    X(pa_stream_writable_size) \
    X(pa_stream_write) \
    X(pa_strerror)
// clang-format on

// The PulseAudio client library, opened when the first tone plays rather than linked: it
// brings a dozen codec libraries along, and loading them would slow every start of the
// program, most of which never sound an alarm.
struct PulseLibrary {
#define CORVANA_PULSE_POINTER(name) decltype(&::name) name = nullptr;
    CORVANA_PULSE_FUNCTIONS(CORVANA_PULSE_POINTER)
#undef CORVANA_PULSE_POINTER

    // The library, opened on the first call from any thread; nullptr, with the reason in
    // error, when it is not installed or lacks a function.
    static const PulseLibrary *load(std::string &error);
};

}  // namespace corvana::qt
