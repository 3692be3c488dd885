// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QThread;

namespace corvana::qt {

class NotificationClient;

// The alarm as a notification of the desktop (the freedesktop notification
// service on the session bus), which desktops show even over a fullscreen
// window. Nothing touches D-Bus before the first show(); from then on the
// bus is used from a thread of its own, so the GUI thread never waits on it.
// Without a notification service nothing shows and nothing is reported.
class AlarmNotification : public QObject {
    Q_OBJECT

public:
    explicit AlarmNotification(QObject *parent = nullptr);
    // Closes a notification still showing.
    ~AlarmNotification() override;

    // Shows the notification with the given body, closing one shown before.
    void show(const QString &summary, const QString &body);
    // Closes the notification, if one shows.
    void close();

private:
    QThread *m_thread = nullptr;
    NotificationClient *m_client = nullptr;
};

}  // namespace corvana::qt
