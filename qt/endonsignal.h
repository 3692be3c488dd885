// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <vector>

namespace corvana::qt {

// Ends the program as a close does when it is asked to end by a signal
// (TERM from kill or a session ending, INT from Ctrl+C in the terminal it was
// started from, HUP when that terminal goes): the tone stops and the alarm's
// notification is closed, where the default action would leave it showing
// for a timer that is gone. Once everything made after it is gone, the
// signal is raised again, so that whoever sent it sees the program end by
// it. The same signal sent again while the program ends ends it at once.
//
// Make it after the application object and before the window.
class EndOnSignal : public QObject {
    Q_OBJECT

public:
    EndOnSignal();
    ~EndOnSignal() override;

private:
    void onSignal();

    std::vector<int> m_handled;
    int m_read = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_caught = 0;
};

}  // namespace corvana::qt
