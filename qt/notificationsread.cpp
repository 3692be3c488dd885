// SPDX-License-Identifier: MIT
#include "notificationsread.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace corvana::qt {
namespace {

using namespace Qt::StringLiterals;

// A service answers at once; one that hangs must not keep the alarm unsaid.
constexpr int AnswerMs = 500;

// The services, by the name they give, whose notifications Orca reads:
// notification-daemon's and GNOME Shell's.
bool read(const QString &serverName) {
    return serverName == u"Notification Daemon"_s || serverName == u"gnome-shell"_s;
}

}  // namespace

void askWhetherNotificationsAreRead(QObject &context, std::function<void(bool)> answer) {
    // With a reader active, Qt's own bridge has found the accessibility bus
    // through the session bus, which is there then.
    if (!QAccessible::isActive()) return answer(false);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return answer(false);
    const QDBusMessage call = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.freedesktop.Notifications"_s, u"GetServerInformation"_s);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, AnswerMs), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         const QDBusPendingReply<QString, QString, QString, QString> reply =
                             *watcher;
                         answer(!reply.isError() && read(reply.argumentAt<0>()));
                     });
}

}  // namespace corvana::qt
