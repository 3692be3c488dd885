// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>

class QWidget;

namespace corvana::qt {

// While the warning box is open, Qt drops the window manager's request to
// close the main window, because a modal box blocks it; the program could
// then only be ended by force. This filter takes that request, closes the
// box, and then closes the window. It acts only on X11.
class CloseThroughModal : public QAbstractNativeEventFilter {
public:
    explicit CloseThroughModal(QWidget &window);
    ~CloseThroughModal() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &m_window;
    quint32 m_protocols = 0;
    quint32 m_deleteWindow = 0;
};

}  // namespace corvana::qt
