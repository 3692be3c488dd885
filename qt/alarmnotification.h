// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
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
//
// Where the service offers actions, the notification has a Stop button and
// a click on its body is reported too; a service without them gets the
// notification alone. Only what the user does on the notification showing
// now is reported: a click that arrives after close() or the next show() is
// dropped.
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

Q_SIGNALS:
    // Stop was pressed on the notification.
    void stopClicked();
    // The notification's body was clicked. The token is the activation token
    // the service gave with the click, empty when it gave none.
    void clicked(const QString &activationToken);

private:
    void acted(quint64 shown, const QString &action, const QString &token);

    QThread *m_thread = nullptr;
    NotificationClient *m_client = nullptr;
    // The window's icon, sent along so that it shows whether the program
    // is installed or not; its name in the icon theme once it is installed.
    QImage m_icon;
    QString m_iconName;
    // Counts the notifications shown and closed, to tell a click on the one
    // showing from a late one.
    quint64 m_shown = 0;
};

}  // namespace corvana::qt
