// SPDX-License-Identifier: MIT
#include "startfailure.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "readerscharset.h"
#include "usage.h"

namespace corvana::qt {
namespace {

// Turns Qt's fatal message into one stderr line and exit status 1, and passes other messages to
// the handler kept here, which a plain function could not read from the object.
QtMessageHandler previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtFatalMsg) {
        if (previous) {
            previous(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        }
        return;
    }
    const std::string first = message.section(u'\n', 0, 0).toStdString();
    std::fputs(
        usage::errorLine("Qt cannot start: " + escaped(first, readersCharset(), 200)).c_str(),
        stderr);
    // _Exit runs no destructors or atexit handlers and may leave stdio buffers unwritten, so the
    // line is flushed first.
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

FatalAsOneLine::FatalAsOneLine() : m_previous(qInstallMessageHandler(handle)) {
    previous = m_previous;
}

FatalAsOneLine::~FatalAsOneLine() { qInstallMessageHandler(m_previous); }

}  // namespace corvana::qt
