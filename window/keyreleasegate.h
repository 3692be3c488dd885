// SPDX-License-Identifier: MIT
#pragma once

#include <QSet>

class QKeyEvent;

namespace corvana {

// Lets a key release through only when the window also saw that key go down.
// A key whose press closed a message box, or went to another window, must not
// act on the timer when it comes up.
class KeyReleaseGate {
public:
    void press(const QKeyEvent &event);
    // True once for each release that follows a press seen here; auto-repeat
    // is not a release.
    bool release(const QKeyEvent &event);

private:
    QSet<quint64> m_down;
};

}  // namespace corvana
