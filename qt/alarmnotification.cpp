// SPDX-License-Identifier: MIT
#include "alarmnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QVariantMap>

namespace corvana::qt {

namespace {

using namespace Qt::StringLiterals;

const auto Service = u"org.freedesktop.Notifications"_s;
const auto Path = u"/org/freedesktop/Notifications"_s;
const auto Interface = u"org.freedesktop.Notifications"_s;
const auto AppName = u"Corvana Timer"_s;
const auto AppId = u"org.corvana.Timer"_s;
// Critical: desktops show it over fullscreen windows and keep it until it is closed.
constexpr uchar UrgencyCritical = 2;
constexpr qint32 NeverExpires = 0;
// A bus may start the service on demand, which takes a while.
constexpr int NotifyTimeoutMs = 3000;
// At the end the close is waited for, so it is not lost with the process;
// the thread is waited for a little longer than its calls can take.
constexpr int CloseAtExitTimeoutMs = 1000;
constexpr int ThreadExitWaitMs = NotifyTimeoutMs + CloseAtExitTimeoutMs + 1000;

QDBusMessage call(const QString &method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

QDBusMessage closeCall(uint id) {
    QDBusMessage message = call(u"CloseNotification"_s);
    message << id;
    return message;
}

}  // namespace

// Talks to the notification service; lives in the notification thread.
class NotificationClient : public QObject {
public:
    void show(const QString &summary, const QString &body) {
        close();
        // The first use connects to the bus, which waits: this is why it runs here.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        QDBusMessage notify = call(u"Notify"_s);
        const QVariantMap hints{{u"urgency"_s, QVariant::fromValue(UrgencyCritical)},
                                {u"desktop-entry"_s, AppId}};
        notify << AppName << uint(0) << AppId << summary << body << QStringList() << hints
               << NeverExpires;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify, NotifyTimeoutMs), this);
        m_pending = watcher;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *finished) { shown(*finished); });
    }

    void close() {
        // A notification not yet shown is closed when its number comes.
        m_pending = nullptr;
        if (m_id != 0) QDBusConnection::sessionBus().send(closeCall(m_id));
        m_id = 0;
    }

    // Closes what shows and waits until the service has it, so that the close
    // is not lost with the process.
    void closeAtExit() {
        if (m_pending) {
            QDBusPendingReply<uint> reply = *m_pending;
            reply.waitForFinished();
            if (reply.isValid()) m_id = reply.value();
            m_pending = nullptr;
        }
        if (m_id != 0)
            QDBusConnection::sessionBus().call(closeCall(m_id), QDBus::Block, CloseAtExitTimeoutMs);
        m_id = 0;
    }

private:
    void shown(QDBusPendingCallWatcher &watcher) {
        watcher.deleteLater();
        const QDBusPendingReply<uint> reply = watcher;
        // No service, or one that failed: the alarm goes on without it.
        if (!reply.isValid()) {
            if (&watcher == m_pending) m_pending = nullptr;
            return;
        }
        if (&watcher == m_pending) {
            m_pending = nullptr;
            m_id = reply.value();
        } else {
            QDBusConnection::sessionBus().send(closeCall(reply.value()));
        }
    }

    QDBusPendingCallWatcher *m_pending = nullptr;
    uint m_id = 0;
};

AlarmNotification::AlarmNotification(QObject *parent) : QObject(parent) {}

AlarmNotification::~AlarmNotification() {
    if (!m_thread) return;
    NotificationClient *client = m_client;
    QMetaObject::invokeMethod(
        client,
        [client] {
            client->closeAtExit();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (m_thread->wait(QDeadlineTimer(ThreadExitWaitMs))) {
        delete m_client;
    } else {
        // Still stuck in the bus: left to the end of the process, since a
        // running thread must not be destroyed.
        m_thread->setParent(nullptr);
    }
}

void AlarmNotification::show(const QString &summary, const QString &body) {
    // A window drawn off any screen has no desktop whose user could be told.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen"_s || platform == u"minimal"_s) return;
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(u"AlarmNotification"_s);
        m_client = new NotificationClient;
        m_client->moveToThread(m_thread);
        m_thread->start();
    }
    NotificationClient *client = m_client;
    QMetaObject::invokeMethod(
        client, [client, summary, body] { client->show(summary, body); }, Qt::QueuedConnection);
}

void AlarmNotification::close() {
    if (!m_thread) return;
    NotificationClient *client = m_client;
    QMetaObject::invokeMethod(
        client, [client] { client->close(); }, Qt::QueuedConnection);
}

}  // namespace corvana::qt
