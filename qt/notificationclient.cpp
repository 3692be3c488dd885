// SPDX-License-Identifier: MIT
#include "notificationclient.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QVariantMap>
#include <utility>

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
// The service's name for a click on the body; the other is the program's own.
const auto DefaultAction = u"default"_s;
const auto StopAction = u"stop"_s;
// The service that brings the application itself on a click, in its banner
// and in its message list alike, where the notification has no default
// action. With one, the click in the list reported it and left the list
// open over the timer, with the focus elsewhere: GNOME Shell 43, which sends
// no activation token either.
const auto ActivatesItself = u"gnome-shell"_s;
// Critical: desktops show it over fullscreen windows and keep it until it is closed.
constexpr uchar UrgencyCritical = 2;
constexpr qint32 NeverExpires = 0;
// NotificationClosed's reason for a notification the user dismissed.
constexpr uint ClosedByUser = 2;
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

}  // namespace

NotificationClient::NotificationClient() {
    m_retry.setInterval(BusRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &NotificationClient::retryBus);
}

void NotificationClient::show(const Request &request) {
    close();
    m_request = request;
    m_dismissed = false;
    // The first use connects to the bus, which waits: this is why it runs here.
    if (connectBus())
        notify();
    else
        Q_EMIT answered(request.shown);
}

void NotificationClient::close() {
    m_request.reset();
    m_retry.stop();
    // A notification not yet shown is closed when its number comes.
    m_capabilities = nullptr;
    m_pending = nullptr;
    if (m_id != 0 && !m_gone) m_bus->send(closeCall(m_owner, m_id));
    forget();
}

void NotificationClient::closeAtExit() {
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

void NotificationClient::onActionInvoked(uint id, const QString &action,
                                         const QDBusMessage &message) {
    if (!fromGiver(id, message) || !m_request) return;
    const QString token = std::exchange(m_token, QString());
    if (action == StopAction)
        Q_EMIT acted(m_request->shown, NotificationAction::Stop, token);
    else if (action == DefaultAction)
        Q_EMIT acted(m_request->shown, NotificationAction::Show, token);
}

void NotificationClient::onActivationToken(uint id, const QString &token,
                                           const QDBusMessage &message) {
    if (fromGiver(id, message)) m_token = token;
}

void NotificationClient::onNotificationClosed(uint id, uint reason, const QDBusMessage &message) {
    if (!fromGiver(id, message)) return;
    // Its number is kept: a service may report the close before the
    // action that caused it.
    m_gone = true;
    m_dismissed = reason == ClosedByUser;
}

void NotificationClient::onBusGone() {
    // What the bus's programs gave died with it: nothing can be closed.
    m_capabilities = nullptr;
    m_pending = nullptr;
    forget();
    dropBus();
    if (m_request) m_retry.start();
}

bool NotificationClient::connectBus() {
    if (m_bus && m_bus->isConnected()) return true;
    dropBus();
    const QString name = u"corvana-notifications-%1"_s.arg(++m_connections);
    const QString address = addressWithoutGuid(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)
                              : QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        // Sought again only where there was one: without a bus the library
        // may try to launch one each time.
        if (m_request && m_hadBus) m_retry.start();
        return false;
    }
    m_retry.stop();
    m_hadBus = true;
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
    bus.connect(QString(), LocalPath, LocalInterface, u"Disconnected"_s, this, SLOT(onBusGone()));
    return true;
}

void NotificationClient::dropBus() {
    m_owners.reset();
    if (!m_bus) return;
    QDBusConnection::disconnectFromBus(m_bus->name());
    m_bus.reset();
}

void NotificationClient::retryBus() {
    if (!m_request) {
        m_retry.stop();
    } else if (connectBus()) {
        notify();
    }
}

void NotificationClient::ownerChanged(const QString &, const QString &oldOwner,
                                      const QString &newOwner) {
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

void NotificationClient::notify() {
    // Actions only where the service offers them: one without them may
    // show them as text, or refuse the notification.
    auto *capabilities = new QDBusPendingCallWatcher(
        m_bus->asyncCall(call(Service, u"GetCapabilities"_s), NotifyTimeoutMs), this);
    m_capabilities = capabilities;
    const quint64 changes = m_ownerChanges;
    connect(capabilities, &QDBusPendingCallWatcher::finished, this,
            [this, changes](QDBusPendingCallWatcher *finished) {
                if (!answerIsCurrent(finished, changes)) return;
                // A service that cannot tell still gets the notification.
                const QDBusPendingReply<QStringList> reply = *finished;
                if (reply.isValid() && reply.value().contains(u"actions"_s))
                    askServer();
                else
                    send(Actions::None);
            });
}

bool NotificationClient::answerIsCurrent(QDBusPendingCallWatcher *finished, quint64 changes) {
    finished->deleteLater();
    if (finished != m_capabilities) return false;
    m_capabilities = nullptr;
    // Answered, or not, by a service that may be gone now: the one there now
    // is asked.
    if (changes != m_ownerChanges) {
        if (m_nameOwner && !m_nameOwner->isEmpty()) notify();
        return false;
    }
    return true;
}

void NotificationClient::askServer() {
    auto *server = new QDBusPendingCallWatcher(
        m_bus->asyncCall(call(Service, u"GetServerInformation"_s), NotifyTimeoutMs), this);
    m_capabilities = server;
    const quint64 changes = m_ownerChanges;
    connect(server, &QDBusPendingCallWatcher::finished, this,
            [this, changes](QDBusPendingCallWatcher *finished) {
                if (!answerIsCurrent(finished, changes)) return;
                const QDBusPendingReply<QString> reply = *finished;
                send(reply.isValid() && reply.value() == ActivatesItself ? Actions::Stop
                                                                         : Actions::StopAndShow);
            });
}

void NotificationClient::send(Actions actions) {
    const Request &request = *m_request;
    QDBusMessage notify = call(Service, u"Notify"_s);
    QVariantMap hints{{u"urgency"_s, QVariant::fromValue(UrgencyCritical)},
                      {u"desktop-entry"_s, AppId.toString()}};
    if (!request.icon.isNull()) {
        const QVariant data = imageData(request.icon);
        hints.insert(u"image-data"_s, data);
        // The older name, which some services read alone.
        hints.insert(u"image_data"_s, data);
    }
    QStringList actionList;
    if (actions == Actions::StopAndShow)
        actionList = {DefaultAction, toQString(texts::NotificationShow)};
    if (actions != Actions::None) actionList << StopAction << toQString(texts::NotificationStop);
    notify << AppName << uint(0) << request.iconName << request.summary << request.body
           << actionList << hints << NeverExpires;
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(notify, NotifyTimeoutMs), this);
    m_pending = watcher;
    const quint64 changes = m_ownerChanges;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, changes](QDBusPendingCallWatcher *finished) { shown(*finished, changes); });
}

void NotificationClient::shown(QDBusPendingCallWatcher &watcher, quint64 changes) {
    watcher.deleteLater();
    const QDBusPendingReply<uint> reply = watcher;
    const bool current = &watcher == m_pending;
    if (current) m_pending = nullptr;
    if (current && m_request) Q_EMIT answered(m_request->shown);
    if (reply.isValid() && current && givenByOwner(reply.reply())) {
        m_id = reply.value();
        m_owner = reply.reply().service();
        return;
    }
    // Late (closed or shown anew since), or from a service that has lost
    // the name since: closed where it was shown.
    if (reply.isValid() && m_bus) m_bus->send(closeCall(reply.reply().service(), reply.value()));
    // No service, or one that failed: the alarm goes on without it, until
    // a service comes. One that went away meanwhile: the next is asked.
    if (current && m_request && changes != m_ownerChanges && m_nameOwner && !m_nameOwner->isEmpty())
        notify();
}

bool NotificationClient::givenByOwner(const QDBusMessage &reply) const {
    return !m_nameOwner || *m_nameOwner == reply.service();
}

bool NotificationClient::fromGiver(uint id, const QDBusMessage &message) const {
    return id != 0 && id == m_id && message.service() == m_owner;
}

void NotificationClient::forget() {
    m_id = 0;
    m_owner.clear();
    m_gone = false;
    m_token.clear();
}

}  // namespace corvana::qt
