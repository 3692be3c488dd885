// SPDX-License-Identifier: MIT
#include "displaylost.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <mutex>
#include <utility>

namespace corvana::qt {

namespace {

using namespace Qt::StringLiterals;

// What Qt 6's xcb and Wayland plugins say just before they end the program.
constexpr QLatin1StringView LastWords[] = {
    "The X11 connection broke"_L1,
    "The Wayland connection broke"_L1,
    "The Wayland connection experienced a fatal error"_L1,
};

QtMessageHandler previous = nullptr;
std::atomic<std::function<void()> *> action = nullptr;
// The plugin's threads may each notice the end, and each ends the program as
// soon as it has said so: the ones after the first wait for it.
std::once_flag acted;

bool saysDisplayLost(QtMsgType type, const QString &message) {
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg) return false;
    for (const QLatin1StringView words : LastWords)
        if (message.startsWith(words)) return true;
    return false;
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (previous) previous(type, context, message);
    std::function<void()> *const act = action;
    if (act && saysDisplayLost(type, message)) std::call_once(acted, *act);
}

}  // namespace

DisplayLostHook::DisplayLostHook(std::function<void()> beforeTheEnd) {
    action = new std::function<void()>(std::move(beforeTheEnd));
    previous = qInstallMessageHandler(onMessage);
}

DisplayLostHook::~DisplayLostHook() {
    qInstallMessageHandler(previous);
    delete action.exchange(nullptr);
    previous = nullptr;
}

}  // namespace corvana::qt
