// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct xcb_connection_t;

namespace corvana::qt {

// Opens the display that the Qt platform about to be loaded needs, before Qt
// does, since Qt aborts when its platform finds none: an X display for xcb,
// a Wayland display for wayland, either one when no platform was chosen
// (-platform or QT_QPA_PLATFORM). Platforms that need neither (offscreen,
// eglfs...) are left to Qt.
class DisplayProbe {
public:
    enum class Opened { Unneeded, X, Wayland, None };

    DisplayProbe(int argc, char **argv);
    ~DisplayProbe();
    DisplayProbe(const DisplayProbe &) = delete;
    DisplayProbe &operator=(const DisplayProbe &) = delete;

    // Empty when a display opened or none is needed; otherwise one line
    // that says which display could not be opened, and why.
    const std::string &failure() const { return m_failure; }

    // Empty unless no platform was chosen and an X display that is set
    // could not be opened while a Wayland display could: then one line that
    // says why and what it costs.
    const std::string &note() const { return m_note; }

    // Why the X display that is set could not be opened, or an empty string.
    const std::string &xFailure() const { return m_xFailure; }

    // The kind of display that opened: X when it did, Wayland when only it
    // did, Unneeded when the platform needs neither.
    Opened opened() const { return m_opened; }

    // Lets go of the X connection. An X server started without -noreset
    // resets when its last client leaves, and Qt's own connection must not
    // meet that reset: call this once the application object is made.
    void close();

private:
    std::string m_failure;
    std::string m_note;
    std::string m_xFailure;
    Opened m_opened = Opened::Unneeded;
    xcb_connection_t *m_x = nullptr;
};

}  // namespace corvana::qt
