// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class QThread;

namespace corvana::qt {

class DisplayLostHook;
class NotificationClient;
enum class NotificationAction;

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
// dropped, and so is any signal but the one from the service that gave the
// notification, about the number it gave.
//
// The notification follows the service: when another program takes the
// service's name over (a restarted or replaced service, which counts its
// numbers from 1 again), the one shown is forgotten and shown anew on the
// new service, unless the user had dismissed it. When the session bus goes
// away, it is sought again at the address the program was started with,
// once a second while a notification should show and at the next show().
//
// It is closed when the program ends, also when the display goes away and
// Qt ends the program without any destructor running.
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
    // The service has answered the notification shown last (taken it or
    // refused it), or there is none to ask: what the desktop shows from now
    // on comes after it.
    void answered();
    // Stop was pressed on the notification.
    void stopClicked();
    // The notification's body was clicked. The token is the activation token
    // the service gave with the click, empty when it gave none.
    void clicked(const QString &activationToken);

private:
    void acted(quint64 shown, NotificationAction action, const QString &token);
    void onAnswered(quint64 shown);
    // Closes the notification and waits a moment until the service has it.
    void closeBeforeTheEnd();

    QThread *m_thread = nullptr;
    NotificationClient *m_client = nullptr;
    // The window's icon, sent along so that it shows whether the program
    // is installed or not; its name in the icon theme once it is installed.
    QImage m_icon;
    QString m_iconName;
    // Counts the notifications shown and closed, to tell a click on the one
    // showing from a late one.
    quint64 m_shown = 0;
    std::unique_ptr<DisplayLostHook> m_displayLost;
};

}  // namespace corvana::qt
