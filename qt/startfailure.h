// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace corvana::qt {

// While it lives, a fatal message from Qt (a platform plugin that cannot
// start, a display lost on the way) ends the program with status 1 and one
// line on stderr, where Qt would write its text and abort, dumping core.
// Other messages go where they went.
class FatalAsOneLine {
public:
    FatalAsOneLine();
    ~FatalAsOneLine();
    FatalAsOneLine(const FatalAsOneLine &) = delete;
    FatalAsOneLine &operator=(const FatalAsOneLine &) = delete;

private:
    QtMessageHandler m_previous;
};

}  // namespace corvana::qt
