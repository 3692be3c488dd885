// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

namespace corvana::qt {

// The program's id: the name of its desktop entry, and of its icon in the theme.
inline constexpr QStringView AppId = u"org.corvana.Timer";
// How long a Notify is waited for (a bus may start the service on demand,
// which takes a while), and a close at the end, which is waited for so that it
// is not lost with the process.
inline constexpr int NotifyTimeoutMs = 3000;
inline constexpr int CloseAtExitTimeoutMs = 1000;

// What the user did on the notification.
enum class NotificationAction { Stop, Show };

// Talks to the notification service on the session bus, for AlarmNotification,
// in the thread it is moved to: every call may wait on the bus.
class NotificationClient : public QObject {
    Q_OBJECT

public:
    // What to show, and which of the facade's notifications it is.
    struct Request {
        QString summary;
        QString body;
        QImage icon;
        // Given only where the theme has it: some services look the name up
        // before the image, and show nothing when they find nothing.
        QString iconName;
        quint64 shown = 0;
    };

    NotificationClient();

    // Shows the notification, closing the one shown before; shows it again on
    // each new service or bus until close().
    void show(const Request &request);
    // Closes the notification, if one shows.
    void close();

    // Closes what shows and waits until the service has it, so that the close
    // is not lost with the process.
    void closeAtExit();

Q_SIGNALS:
    // The user acted on the notification shown as number `shown`.
    void acted(quint64 shown, NotificationAction action, const QString &token);
    // The service answered the notification shown as number `shown` (took it
    // or refused it), or there is no bus to ask.
    void answered(quint64 shown);

private Q_SLOTS:
    // Every application's notifications are reported to every listener:
    // only this one's number, from the service that gave it, counts.
    void onActionInvoked(uint id, const QString &action, const QDBusMessage &message);

    // Sent just before the action it goes with.
    void onActivationToken(uint id, const QString &token, const QDBusMessage &message);

    void onNotificationClosed(uint id, uint reason, const QDBusMessage &message);

    void onBusGone();

private:
    // A connection of its own, so that one lost can be replaced. The address
    // is the one the program was started with, less the bus's guid: a bus
    // started again at the same place is another server, and the one wanted.
    bool connectBus();

    void dropBus();

    void retryBus();

    void ownerChanged(const QString &, const QString &oldOwner, const QString &newOwner);

    // The actions a notification carries: none where the service shows
    // none; Stop alone where the service brings the application itself on a
    // click; else Stop and a click on the body (Show).
    enum class Actions { None, Stop, StopAndShow };

    // Asks the service's capabilities, then shows the notification requested.
    void notify();

    // Asks the service's name, to know whether it brings the application itself.
    void askServer();

    // The end of a question asked at owner change `changes`: false where the
    // answer is stale (or another question was asked since), after asking
    // the owner there now afresh.
    bool answerIsCurrent(QDBusPendingCallWatcher *finished, quint64 changes);

    void send(Actions actions);

    void shown(QDBusPendingCallWatcher &watcher, quint64 changes);

    // Whether a reply came from the service's owner as last heard of: until
    // an owner change is heard of, the one that answered owned the name.
    bool givenByOwner(const QDBusMessage &reply) const;

    bool fromGiver(uint id, const QDBusMessage &message) const;

    void forget();

    std::optional<QDBusConnection> m_bus;
    int m_connections = 0;
    bool m_hadBus = false;
    std::unique_ptr<QDBusServiceWatcher> m_owners;
    // The service's owner (a unique name, empty when none), once a change is
    // heard of; and how many changes were heard of, to tell an answer from
    // before one.
    std::optional<QString> m_nameOwner;
    quint64 m_ownerChanges = 0;
    QTimer m_retry{this};
    // What should show, between show() and close().
    std::optional<Request> m_request;
    QDBusPendingCallWatcher *m_capabilities = nullptr;
    QDBusPendingCallWatcher *m_pending = nullptr;
    // The notification showing: its number and the unique name of the
    // service that gave it.
    uint m_id = 0;
    QString m_owner;
    // Closed by the service (dismissed, or after an action): nothing to close.
    bool m_gone = false;
    // Dismissed by the user: not shown again on a new service.
    bool m_dismissed = false;
    QString m_token;
};

}  // namespace corvana::qt
