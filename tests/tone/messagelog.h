// SPDX-License-Identifier: MIT
// Collects what the tone code logs, from any thread, while still passing it on to the test log.
// Create it once the test run has begun (initTestCase), after QtTest installed its own handler.
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>
#include <cstring>

namespace corvana::testing {

class MessageLog {
public:
    MessageLog() {
        s_instance = this;
        m_previous = qInstallMessageHandler(&MessageLog::handle);
    }
    ~MessageLog() {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
    }

    QStringList lines() const {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (MessageLog *log = s_instance) {
            // Debug lines, when asked for, are for the reader, not for counting.
            if (type != QtDebugMsg && context.category &&
                std::strcmp(context.category, "corvana.tone") == 0) {
                QMutexLocker lock(&log->m_mutex);
                log->m_lines << text;
            }
            if (log->m_previous) log->m_previous(type, context, text);
        }
    }

    static inline MessageLog *s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

}  // namespace corvana::testing
