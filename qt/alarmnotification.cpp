// SPDX-License-Identifier: MIT
#include "alarmnotification.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <optional>
#include <utility>

#include "displaylost.h"
#include "texts.h"

namespace corvana::qt {

namespace {

using namespace Qt::StringLiterals;

const auto Service = u"org.freedesktop.Notifications"_s;
const auto Path = u"/org/freedesktop/Notifications"_s;
const auto Interface = u"org.freedesktop.Notifications"_s;
// Where the bus library reports that the connection is gone.
const auto LocalPath = u"/org/freedesktop/DBus/Local"_s;
const auto LocalInterface = u"org.freedesktop.DBus.Local"_s;
const auto AppName = u"Corvana Timer"_s;
const auto AppId = u"org.corvana.Timer"_s;
// The service's name for a click on the body; the other is the program's own.
const auto DefaultAction = u"default"_s;
const auto StopAction = u"stop"_s;
// Critical: desktops show it over fullscreen windows and keep it until it is closed.
constexpr uchar UrgencyCritical = 2;
constexpr qint32 NeverExpires = 0;
// NotificationClosed's reason for a notification the user dismissed.
constexpr uint ClosedByUser = 2;
// The largest size built in: services scale an icon down better than up.
constexpr int IconSize = 64;
// Where the icon theme has the icon once the program is installed.
const auto ThemeIconFile = u"icons/hicolor/scalable/apps/org.corvana.Timer.svg"_s;
// A bus may start the service on demand, which takes a while.
constexpr int NotifyTimeoutMs = 3000;
// At the end the close is waited for, so it is not lost with the process;
// the thread is waited for a little longer than its calls can take.
constexpr int CloseAtExitTimeoutMs = 1000;
constexpr int ThreadExitWaitMs = NotifyTimeoutMs + CloseAtExitTimeoutMs + 1000;
// When the display goes, the end is waited for no longer than the close
// itself may take, and a little: a notification not yet shown then stays.
constexpr int DisplayLostWaitMs = CloseAtExitTimeoutMs + 500;
// How often a session bus that went away is sought again while a
// notification should show.
constexpr int BusRetryMs = 1000;

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDBusMessage call(const QString &service, const QString &method) {
    return QDBusMessage::createMethodCall(service, Path, Interface, method);
}

// A close goes to the service that gave the number, by its unique name: the
// same number may belong to another program's notification on the next one.
QDBusMessage closeCall(const QString &giver, uint id) {
    QDBusMessage message = call(giver, u"CloseNotification"_s);
    message << id;
    return message;
}

// A bus address less its guid keys ("unix:path=/run/user/1000/bus,guid=..."):
// the guid names one run of the bus, and a bus started again at the same
// address is just as good.
QString addressWithoutGuid(const QString &address) {
    QStringList entries = address.split(u';');
    for (QString &entry : entries) {
        const qsizetype colon = entry.indexOf(u':');
        if (colon < 0) continue;
        QStringList keys = entry.mid(colon + 1).split(u',');
        keys.removeIf([](const QString &key) { return key.startsWith(u"guid="_s); });
        entry = entry.left(colon + 1) + keys.join(u',');
    }
    return entries.join(u';');
}

// The icon as the image-data hint (iiibiiay: width, height, row stride, has
// alpha, bits per sample, channels, RGBA bytes). An icon name alone is only
// found once the program is installed.
QVariant imageData(const QImage &icon) {
    const QImage rgba = icon.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument data;
    data.beginStructure();
    data << qint32(rgba.width()) << qint32(rgba.height()) << qint32(rgba.bytesPerLine()) << true
         << qint32(8) << qint32(4)
         << QByteArray(reinterpret_cast<const char *>(rgba.constBits()), rgba.sizeInBytes());
    data.endStructure();
    return QVariant::fromValue(data);
}

struct Icon {
    QImage image;
    // Given only where the theme has it: some services look the name up
    // before the image, and show nothing when they find nothing.
    QString name;
};

}  // namespace

// Talks to the notification service; lives in the notification thread.
class NotificationClient : public QObject {
    Q_OBJECT

public:
    struct Request {
        QString summary;
        QString body;
        Icon icon;
        quint64 shown = 0;
    };

    NotificationClient() {
        m_retry.setInterval(BusRetryMs);
        connect(&m_retry, &QTimer::timeout, this, &NotificationClient::retryBus);
    }

    void show(const Request &request) {
        close();
        m_request = request;
        m_dismissed = false;
        // The first use connects to the bus, which waits: this is why it runs here.
        if (connectBus()) notify();
    }

    void close() {
        m_request.reset();
        m_retry.stop();
        // A notification not yet shown is closed when its number comes.
        m_capabilities = nullptr;
        m_pending = nullptr;
        if (m_id != 0 && !m_gone) m_bus->send(closeCall(m_owner, m_id));
        forget();
    }

    // Closes what shows and waits until the service has it, so that the close
    // is not lost with the process.
    void closeAtExit() {
        m_request.reset();
        m_retry.stop();
        m_capabilities = nullptr;
        if (m_pending) {
            QDBusPendingReply<uint> reply = *m_pending;
            reply.waitForFinished();
            if (reply.isValid() && givenByOwner(reply.reply())) {
                m_id = reply.value();
                m_owner = reply.reply().service();
            }
            m_pending = nullptr;
        }
        if (m_id != 0 && !m_gone && m_bus)
            m_bus->call(closeCall(m_owner, m_id), QDBus::Block, CloseAtExitTimeoutMs);
        forget();
    }

Q_SIGNALS:
    // The user acted on the notification shown as number `shown`.
    void acted(quint64 shown, const QString &action, const QString &token);

private Q_SLOTS:
    // Every application's notifications are reported to every listener:
    // only this one's number, from the service that gave it, counts.
    void onActionInvoked(uint id, const QString &action, const QDBusMessage &message) {
        if (!fromGiver(id, message) || !m_request) return;
        Q_EMIT acted(m_request->shown, action, std::exchange(m_token, QString()));
    }

    // Sent just before the action it goes with.
    void onActivationToken(uint id, const QString &token, const QDBusMessage &message) {
        if (fromGiver(id, message)) m_token = token;
    }

    void onNotificationClosed(uint id, uint reason, const QDBusMessage &message) {
        if (!fromGiver(id, message)) return;
        // Its number is kept: a service may report the close before the
        // action that caused it.
        m_gone = true;
        m_dismissed = reason == ClosedByUser;
    }

    void onBusGone() {
        // What the bus's programs gave died with it: nothing can be closed.
        m_capabilities = nullptr;
        m_pending = nullptr;
        forget();
        dropBus();
        if (m_request) m_retry.start();
    }

private:
    // A connection of its own, so that one lost can be replaced. The address
    // is the one the program was started with, less the bus's guid: a bus
    // started again at the same place is another server, and the one wanted.
    bool connectBus() {
        if (m_bus && m_bus->isConnected()) return true;
        dropBus();
        const QString name = u"corvana-notifications-%1"_s.arg(++m_connections);
        const QString address =
            addressWithoutGuid(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        QDBusConnection bus = address.isEmpty()
                                  ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                                  : QDBusConnection::connectToBus(address, name);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(name);
            if (m_request) m_retry.start();
            return false;
        }
        m_retry.stop();
        m_bus = bus;
        m_owners = std::make_unique<QDBusServiceWatcher>(Service, bus,
                                                         QDBusServiceWatcher::WatchForOwnerChange);
        connect(m_owners.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
                &NotificationClient::ownerChanged);
        m_nameOwner.reset();
        bus.connect(Service, Path, Interface, u"ActionInvoked"_s, this,
                    SLOT(onActionInvoked(uint, QString, QDBusMessage)));
        bus.connect(Service, Path, Interface, u"ActivationToken"_s, this,
                    SLOT(onActivationToken(uint, QString, QDBusMessage)));
        bus.connect(Service, Path, Interface, u"NotificationClosed"_s, this,
                    SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
        bus.connect(QString(), LocalPath, LocalInterface, u"Disconnected"_s, this,
                    SLOT(onBusGone()));
        return true;
    }

    void dropBus() {
        m_owners.reset();
        if (!m_bus) return;
        QDBusConnection::disconnectFromBus(m_bus->name());
        m_bus.reset();
    }

    void retryBus() {
        if (!m_request) {
            m_retry.stop();
        } else if (connectBus()) {
            notify();
        }
    }

    void ownerChanged(const QString &, const QString &oldOwner, const QString &newOwner) {
        m_nameOwner = newOwner;
        ++m_ownerChanges;
        // The numbers a service gave mean nothing to the next one: the one
        // shown is forgotten, and closed only where it was shown (where the
        // old owner lives on).
        const bool held = m_id != 0 && oldOwner == m_owner;
        if (held) {
            if (!m_gone) m_bus->send(closeCall(m_owner, m_id));
            forget();
        }
        if (!m_request || m_dismissed || m_capabilities || m_pending) return;
        // A service that went away after taking the notification is asked
        // again at once, so that a bus that starts services on demand starts
        // it again; one that never took it only when an owner comes.
        if (held || (m_id == 0 && !newOwner.isEmpty())) notify();
    }

    // Asks the service's capabilities, then shows the notification requested.
    void notify() {
        // Actions only where the service offers them: one without them may
        // show them as text, or refuse the notification.
        auto *capabilities = new QDBusPendingCallWatcher(
            m_bus->asyncCall(call(Service, u"GetCapabilities"_s), NotifyTimeoutMs), this);
        m_capabilities = capabilities;
        const quint64 changes = m_ownerChanges;
        connect(capabilities, &QDBusPendingCallWatcher::finished, this,
                [this, changes](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    if (finished != m_capabilities) return;
                    m_capabilities = nullptr;
                    // Answered, or not, by a service that may be gone now: the
                    // one there now is asked.
                    if (changes != m_ownerChanges) {
                        if (m_nameOwner && !m_nameOwner->isEmpty()) notify();
                        return;
                    }
                    // A service that cannot tell still gets the notification.
                    const QDBusPendingReply<QStringList> reply = *finished;
                    send(reply.isValid() && reply.value().contains(u"actions"_s));
                });
    }

    void send(bool actions) {
        const Request &request = *m_request;
        QDBusMessage notify = call(Service, u"Notify"_s);
        QVariantMap hints{{u"urgency"_s, QVariant::fromValue(UrgencyCritical)},
                          {u"desktop-entry"_s, AppId}};
        if (!request.icon.image.isNull()) {
            const QVariant data = imageData(request.icon.image);
            hints.insert(u"image-data"_s, data);
            // The older name, which some services read alone.
            hints.insert(u"image_data"_s, data);
        }
        QStringList actionList;
        if (actions)
            actionList = {DefaultAction, toQString(texts::NotificationShow), StopAction,
                          toQString(texts::NotificationStop)};
        notify << AppName << uint(0) << request.icon.name << request.summary << request.body
               << actionList << hints << NeverExpires;
        auto *watcher =
            new QDBusPendingCallWatcher(m_bus->asyncCall(notify, NotifyTimeoutMs), this);
        m_pending = watcher;
        const quint64 changes = m_ownerChanges;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, changes](QDBusPendingCallWatcher *finished) { shown(*finished, changes); });
    }

    void shown(QDBusPendingCallWatcher &watcher, quint64 changes) {
        watcher.deleteLater();
        const QDBusPendingReply<uint> reply = watcher;
        const bool current = &watcher == m_pending;
        if (current) m_pending = nullptr;
        if (reply.isValid() && current && givenByOwner(reply.reply())) {
            m_id = reply.value();
            m_owner = reply.reply().service();
            return;
        }
        // Late (closed or shown anew since), or from a service that has lost
        // the name since: closed where it was shown.
        if (reply.isValid() && m_bus)
            m_bus->send(closeCall(reply.reply().service(), reply.value()));
        // No service, or one that failed: the alarm goes on without it, until
        // a service comes. One that went away meanwhile: the next is asked.
        if (current && m_request && changes != m_ownerChanges && m_nameOwner &&
            !m_nameOwner->isEmpty())
            notify();
    }

    // Whether a reply came from the service's owner as last heard of: until
    // an owner change is heard of, the one that answered owned the name.
    bool givenByOwner(const QDBusMessage &reply) const {
        return !m_nameOwner || *m_nameOwner == reply.service();
    }

    bool fromGiver(uint id, const QDBusMessage &message) const {
        return id != 0 && id == m_id && message.service() == m_owner;
    }

    void forget() {
        m_id = 0;
        m_owner.clear();
        m_gone = false;
        m_token.clear();
    }

    std::optional<QDBusConnection> m_bus;
    int m_connections = 0;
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

AlarmNotification::AlarmNotification(QObject *parent) : QObject(parent) {}

AlarmNotification::~AlarmNotification() {
    if (!m_thread) return;
    m_displayLost.reset();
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
        disconnect(m_client, nullptr, this, nullptr);
        m_thread->setParent(nullptr);
    }
}

void AlarmNotification::show(const QString &summary, const QString &body) {
    // A window drawn off any screen has no desktop whose user could be told.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen"_s || platform == u"minimal"_s) return;
    if (!m_thread) {
        // Pixmaps belong to the GUI thread: the icon goes over as an image.
        const QIcon icon = QGuiApplication::windowIcon();
        if (!icon.isNull()) m_icon = icon.pixmap(QSize(IconSize, IconSize), 1.0).toImage();
        if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, ThemeIconFile).isEmpty())
            m_iconName = AppId;
        m_thread = new QThread(this);
        m_thread->setObjectName(u"AlarmNotification"_s);
        m_client = new NotificationClient;
        m_client->moveToThread(m_thread);
        connect(m_client, &NotificationClient::acted, this, &AlarmNotification::acted);
        m_thread->start();
        m_displayLost = std::make_unique<DisplayLostHook>([this] { closeBeforeTheEnd(); });
    }
    NotificationClient *client = m_client;
    const quint64 shown = ++m_shown;
    QMetaObject::invokeMethod(
        client,
        [client, request = NotificationClient::Request{summary, body, Icon{m_icon, m_iconName},
                                                       shown}] { client->show(request); },
        Qt::QueuedConnection);
}

void AlarmNotification::close() {
    if (!m_thread) return;
    ++m_shown;
    NotificationClient *client = m_client;
    QMetaObject::invokeMethod(
        client, [client] { client->close(); }, Qt::QueuedConnection);
}

void AlarmNotification::closeBeforeTheEnd() {
    // Called from whichever thread Qt noticed the display's end in; the
    // semaphore outlives a wait given up.
    NotificationClient *client = m_client;
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        client,
        [client, done] {
            client->closeAtExit();
            done->release();
        },
        Qt::QueuedConnection);
    done->tryAcquire(1, DisplayLostWaitMs);
}

void AlarmNotification::acted(quint64 shown, const QString &action, const QString &token) {
    if (shown != m_shown) return;
    if (action == StopAction)
        Q_EMIT stopClicked();
    else if (action == DefaultAction)
        Q_EMIT clicked(token);
}

}  // namespace corvana::qt

#include "alarmnotification.moc"
