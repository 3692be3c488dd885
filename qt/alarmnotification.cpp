// SPDX-License-Identifier: MIT
#include "alarmnotification.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>

#include "displaylost.h"
#include "notificationclient.h"
#include "shortage.h"

namespace corvana::qt {

namespace {

using namespace Qt::StringLiterals;

// The largest size built in: services scale an icon down better than up.
constexpr int IconSize = 64;
// Where the icon theme has the icon once the program is installed.
const auto ThemeIconFile = u"icons/hicolor/scalable/apps/org.corvana.Timer.svg"_s;
// The thread is waited for a little longer than its calls can take.
constexpr int ThreadExitWaitMs = NotifyTimeoutMs + CloseAtExitTimeoutMs + 1000;
// When the display goes, the end is waited for no longer than the close
// itself may take, and a little: a notification not yet shown then stays.
constexpr int DisplayLostWaitMs = CloseAtExitTimeoutMs + 500;

}  // namespace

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
    if (platform == u"offscreen"_s || platform == u"minimal"_s) {
        ++m_shown;
        Q_EMIT answered();
        return;
    }
    if (!m_thread) {
        // The thread's event loop takes a descriptor, and GLib ends the whole
        // process where it finds none: the alarm goes on without the
        // notification, which the next alarm tries again.
        if (const std::string why = descriptorShortage(1); !why.empty()) {
            qWarning("corvana-timer: the alarm's notification cannot start: %s", why.c_str());
            return;
        }
        // Pixmaps belong to the GUI thread: the icon goes over as an image.
        const QIcon icon = QGuiApplication::windowIcon();
        if (!icon.isNull()) m_icon = icon.pixmap(QSize(IconSize, IconSize), 1.0).toImage();
        if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, ThemeIconFile).isEmpty())
            m_iconName = AppId.toString();
        m_thread = new QThread(this);
        m_thread->setObjectName(u"AlarmNotification"_s);
        m_client = new NotificationClient;
        m_client->moveToThread(m_thread);
        connect(m_client, &NotificationClient::acted, this, &AlarmNotification::acted);
        connect(m_client, &NotificationClient::answered, this, &AlarmNotification::onAnswered);
        m_thread->start();
        m_displayLost = std::make_unique<DisplayLostHook>([this] { closeBeforeTheEnd(); });
    }
    NotificationClient *client = m_client;
    const quint64 shown = ++m_shown;
    QMetaObject::invokeMethod(
        client,
        [client, request = NotificationClient::Request{summary, body, m_icon, m_iconName, shown}] {
            client->show(request);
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

void AlarmNotification::onAnswered(quint64 shown) {
    if (shown == m_shown) Q_EMIT answered();
}

void AlarmNotification::acted(quint64 shown, NotificationAction action, const QString &token) {
    if (shown != m_shown) return;
    if (action == NotificationAction::Stop)
        Q_EMIT stopClicked();
    else
        Q_EMIT clicked(token);
}

}  // namespace corvana::qt
