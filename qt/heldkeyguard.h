// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <cstdint>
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
    void takePending();

    KeyReleaseGate &m_keys;
    // A press the box is taking, not yet told to the gate.
    std::optional<Press> m_pending;
};

}  // namespace corvana::qt
