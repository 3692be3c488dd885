// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <bitset>

namespace corvana {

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
// focus, this asks which keys are down, and keeps the presses of those keys
// from the program: they went down in another window. Their release goes on
// to the key gate, which lets no release count whose press it did not see.
// Does nothing off X11.
class X11KeyRepeat : public QAbstractNativeEventFilter {
public:
    X11KeyRepeat();
    ~X11KeyRepeat() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void takeKeymap(unsigned eventSequence);

    void *m_connection = nullptr;
    // The question which keys are down, sent at the last focus change and
    // answered when a key event shows that the server has handled it; 0 when
    // none is open.
    unsigned m_keymapRequest = 0;
    // Keys pressed here since then, and keys held since before the focus came.
    std::bitset<256> m_pressedSinceFocus;
    std::bitset<256> m_heldOver;
};

}  // namespace corvana
