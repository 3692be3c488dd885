// SPDX-License-Identifier: MIT
#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <deque>
#include <optional>

#include "keyreleasegate.h"

namespace corvana::qt {

// While it lives (a modal box is open), the repeats of a held key do not
// act on the application's windows. X can hand over one repeat pair of a
// held Enter read apart, as a plain release and a plain press: the release
// reaches the timer and opens the warning, and the press that follows must
// not close it again. The releases go to the gate, which tells a repeat
// press by them, and so do the presses the box takes: where X sends a held
// key's repeats as presses alone, the gate knows them for repeats only when
// it saw the key go down.
//
// With a screen reader listening, Qt takes each key from the window it
// arrives at, shows it to the reader, and delivers it again afterwards as a
// copy without its time (0) that did not come from the platform. The guard
// sees both: the key from the platform is the one it judges, and its copy
// is let through untouched as the same key, not as a second press of it. A
// copy can come after the box has gone, or never reach its closed box: only
// the keys from the platform tell the gate when a key went up. The reader
// keeps its own commands (Orca's where-am-I, its review keys): their copies
// never come, and the next copy is matched past them.
class HeldKeyGuard : public QObject {
public:
    explicit HeldKeyGuard(KeyReleaseGate &keys);
    ~HeldKeyGuard() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Press {
        std::uint64_t key;
        std::uint64_t timeMs;
        bool operator==(const Press &) const = default;
    };
    struct Key {
        QEvent::Type type;
        std::uint64_t key;
        std::uint64_t timeMs;
        bool operator==(const Key &) const = default;
    };
    bool judge(QEvent::Type type, const Press &press, bool repeat);
    void takePending();

    KeyReleaseGate &m_keys;
    // A press the box is taking, not yet told to the gate.
    std::optional<Press> m_pending;
    // A key from the platform let through at its window, not yet seen at a
    // widget: if the next key comes first, the screen reader took it.
    std::optional<Key> m_atWindow;
    // Keys the screen reader took, whose copies may still come, oldest first.
    std::deque<Key> m_taken;
    // The key now on its way is a copy of one already judged.
    bool m_copyOnItsWay = false;
};

}  // namespace corvana::qt
