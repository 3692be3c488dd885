// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace corvana::qt {

class WithdrawnRemap;

// Keeps the form's window fixed on X11: it may be moved, minimised and
// closed, never resized, maximised or made full screen.
//
// The size hints (minimum = maximum) tell some window managers so; others
// read the Motif hints, in which Qt offers resizing for every window and
// which it writes again whenever the window's flags change (TOP). This writes
// them back each time, before the window is first mapped and after each of
// Qt's writes. Where a window manager resizes the window anyway (fluxbox on a
// request to maximise it, i3 on another client's request), the window asks
// for its own size and state back; where the window manager keeps it
// maximised all the same (awesome), the window is mapped anew.
//
// On Wayland Qt 6.4 draws its own title bar where the compositor draws none
// (weston, mutter), and that bar has a maximise button whatever the window's
// flags and size: there the window leaves the maximised (or full screen)
// state as soon as it is put in it.
class FixedWindow : public QObject, public QAbstractNativeEventFilter {
public:
    // Asks the X server for the Motif hints' atom, to be answered while the
    // form is being built.
    FixedWindow();
    // Keeps `form` fixed. Call before the window is created (shown), so the
    // window manager never maps it with Qt's hints.
    void keep(QWidget &form);
    ~FixedWindow() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void writeHints();
    bool forced() const;
    void restore();
    void takeAtoms();
    void leaveLargeStates();
    bool largeOnX();
    void withdrawIfStillLarge();

    QPointer<QWidget> m_form;
    void *m_connection = nullptr;
    // The atoms' names are sent at once and their numbers taken when first
    // needed, so start-up waits for no answer; 0 once taken.
    std::array<unsigned, 5> m_atomRequests{};
    std::array<std::uint32_t, 5> m_atoms{};
    // Sequence number of the last write: a change notice from it or from an
    // earlier request needs no answer.
    unsigned m_lastWrite = 0;
    bool m_restoreQueued = false;
    // The window's place (device pixels) while it is neither resized nor large.
    std::optional<QPoint> m_place;
    std::unique_ptr<WithdrawnRemap> m_remap;
};

}  // namespace corvana::qt
