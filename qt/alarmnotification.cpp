// SPDX-License-Identifier: MIT
#include "alarmnotification.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>
#include <utility>

#include "texts.h"

namespace corvana::qt {

namespace {

using namespace Qt::StringLiterals;

const auto Service = u"org.freedesktop.Notifications"_s;
const auto Path = u"/org/freedesktop/Notifications"_s;
const auto Interface = u"org.freedesktop.Notifications"_s;
const auto AppName = u"Corvana Timer"_s;
const auto AppId = u"org.corvana.Timer"_s;
// The service's name for a click on the body; the other is the program's own.
const auto DefaultAction = u"default"_s;
const auto StopAction = u"stop"_s;
// Critical: desktops show it over fullscreen windows and keep it until it is closed.
constexpr uchar UrgencyCritical = 2;
constexpr qint32 NeverExpires = 0;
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

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QDBusMessage call(const QString &method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

QDBusMessage closeCall(uint id) {
    QDBusMessage message = call(u"CloseNotification"_s);
    message << id;
    return message;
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
    void show(const QString &summary, const QString &body, const Icon &icon, quint64 shown) {
        close();
        // The first use connects to the bus, which waits: this is why it runs here.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) return;
        listen(bus);
        m_shown = shown;
        // Actions only where the service offers them: one without them may
        // show them as text, or refuse the notification.
        auto *capabilities = new QDBusPendingCallWatcher(
            bus.asyncCall(call(u"GetCapabilities"_s), NotifyTimeoutMs), this);
        m_capabilities = capabilities;
        connect(capabilities, &QDBusPendingCallWatcher::finished, this,
                [this, summary, body, icon](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    if (finished != m_capabilities) return;
                    m_capabilities = nullptr;
                    // A service that cannot tell still gets the notification.
                    const QDBusPendingReply<QStringList> reply = *finished;
                    notify(summary, body, icon,
                           reply.isValid() && reply.value().contains(u"actions"_s));
                });
    }

    void close() {
        // A notification not yet shown is closed when its number comes.
        m_capabilities = nullptr;
        m_pending = nullptr;
        if (m_id != 0 && !m_gone) QDBusConnection::sessionBus().send(closeCall(m_id));
        forget();
    }

    // Closes what shows and waits until the service has it, so that the close
    // is not lost with the process.
    void closeAtExit() {
        m_capabilities = nullptr;
        if (m_pending) {
            QDBusPendingReply<uint> reply = *m_pending;
            reply.waitForFinished();
            if (reply.isValid()) m_id = reply.value();
            m_pending = nullptr;
        }
        if (m_id != 0 && !m_gone)
            QDBusConnection::sessionBus().call(closeCall(m_id), QDBus::Block, CloseAtExitTimeoutMs);
        forget();
    }

Q_SIGNALS:
    // The user acted on the notification shown as number `shown`.
    void acted(quint64 shown, const QString &action, const QString &token);

private Q_SLOTS:
    // Every application's notifications are reported to every listener:
    // only this one's number counts.
    void onActionInvoked(uint id, const QString &action) {
        if (id == 0 || id != m_id) return;
        Q_EMIT acted(m_shown, action, std::exchange(m_token, QString()));
    }

    // Sent just before the action it goes with.
    void onActivationToken(uint id, const QString &token) {
        if (id != 0 && id == m_id) m_token = token;
    }

    void onNotificationClosed(uint id, uint) {
        // Its number is kept: a service may report the close before the
        // action that caused it.
        if (id != 0 && id == m_id) m_gone = true;
    }

private:
    void listen(QDBusConnection &bus) {
        if (m_listening) return;
        m_listening = true;
        bus.connect(Service, Path, Interface, u"ActionInvoked"_s, this,
                    SLOT(onActionInvoked(uint, QString)));
        bus.connect(Service, Path, Interface, u"ActivationToken"_s, this,
                    SLOT(onActivationToken(uint, QString)));
        bus.connect(Service, Path, Interface, u"NotificationClosed"_s, this,
                    SLOT(onNotificationClosed(uint, uint)));
    }

    void notify(const QString &summary, const QString &body, const Icon &icon, bool actions) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QDBusMessage notify = call(u"Notify"_s);
        QVariantMap hints{{u"urgency"_s, QVariant::fromValue(UrgencyCritical)},
                          {u"desktop-entry"_s, AppId}};
        if (!icon.image.isNull()) {
            const QVariant data = imageData(icon.image);
            hints.insert(u"image-data"_s, data);
            // The older name, which some services read alone.
            hints.insert(u"image_data"_s, data);
        }
        QStringList actionList;
        if (actions)
            actionList = {DefaultAction, toQString(texts::NotificationShow), StopAction,
                          toQString(texts::NotificationStop)};
        notify << AppName << uint(0) << icon.name << summary << body << actionList << hints
               << NeverExpires;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify, NotifyTimeoutMs), this);
        m_pending = watcher;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *finished) { shown(*finished); });
    }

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

    void forget() {
        m_id = 0;
        m_gone = false;
        m_token.clear();
    }

    QDBusPendingCallWatcher *m_capabilities = nullptr;
    QDBusPendingCallWatcher *m_pending = nullptr;
    uint m_id = 0;
    // Closed by the service (dismissed, or after an action): nothing to close.
    bool m_gone = false;
    bool m_listening = false;
    quint64 m_shown = 0;
    QString m_token;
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
    }
    NotificationClient *client = m_client;
    const quint64 shown = ++m_shown;
    QMetaObject::invokeMethod(
        client,
        [client, summary, body, icon = Icon{m_icon, m_iconName}, shown] {
            client->show(summary, body, icon, shown);
        },
        Qt::QueuedConnection);
}

void AlarmNotification::close() {
    if (!m_thread) return;
    ++m_shown;
    NotificationClient *client = m_client;
    QMetaObject::invokeMethod(
        client, [client] { client->close(); }, Qt::QueuedConnection);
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
