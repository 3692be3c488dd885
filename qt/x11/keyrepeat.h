// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <bitset>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace corvana::qt {

// A held key's repeats as presses alone, on X11, and no key that went down
// before the window had the focus.
//
// It asks the X server for detectable auto-repeat: a held key then repeats
// as presses alone, and its one release comes when it is let go. Without it
// X sends a release and a press for every repeat, and Qt can tell such a
// pair from a tap only when both have arrived, so a held key sometimes acted
// at its first repeat, and a key tapped while another was held could count
// before it. Only this flag of the program's connection changes; Qt's own
// stay. Nothing waits for the answer: where the server does not offer it,
// the key gate still tells repeat pairs apart.
//
// The repeats of a key held since before the window took the focus then
// look like a first press. Each time one of the program's windows takes the
// focus, this learns which keys are down and keeps their presses from the
// program: they went down in another window. Their release goes on to the
// key gate, which lets no release count whose press it did not see. The keys
// come with the focus change itself once the window asks for them (from its
// first loss of the focus on, as Qt's events for it are read by then);
// before that, and should Qt have set the window's events anew, they are
// asked for at the change, and a repeat that comes before the answer still
// passes for a press. Does nothing off X11.
//
// The same keys' state tells which keys the program saw go down and never
// saw come up: their release went to another window (let go there, or,
// when a box closed on the press, before the window had the keyboard back).
// The key gate would take the key's next press for a repeat.
class X11KeyRepeat : public QAbstractNativeEventFilter {
public:
    X11KeyRepeat();
    ~X11KeyRepeat() override;

    // Told the X keycode of each such key, at the focus change that shows it up.
    void onLetGoElsewhere(std::function<void(std::uint32_t keycode)> letGo);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void takeKeymap(unsigned eventSequence);
    void selectKeymap(std::uint32_t window);

    // The events Qt selects on one of its windows, read once, to which the
    // keys' state at each focus change is added.
    struct WindowEvents {
        unsigned request = 0;
        bool known = false;
        std::uint32_t mask = 0;
    };
    std::unordered_map<std::uint32_t, WindowEvents> m_windowEvents;
    // A focus change came, and the keys' state may follow it.
    bool m_focusChanged = false;

    void *m_connection = nullptr;
    // The question which keys are down, sent at the last focus change and
    // answered when a key event shows that the server has handled it; 0 when
    // none is open.
    unsigned m_keymapRequest = 0;
    // Keys pressed here since then, and keys held since before the focus came.
    std::bitset<256> m_pressedSinceFocus;
    std::bitset<256> m_heldOver;
    // Keys whose press reached the program and whose release has not.
    std::bitset<256> m_down;
    std::function<void(std::uint32_t)> m_letGo;

    // The keys down now, as the server told: those the program saw go down
    // and that are up were let go elsewhere.
    void keysDown(const std::bitset<256> &down);
};

}  // namespace corvana::qt
