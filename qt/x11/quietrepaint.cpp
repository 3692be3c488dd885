// SPDX-License-Identifier: MIT
#include "quietrepaint.h"

#include <QByteArray>
#include <QtGlobal>

namespace corvana::qt {

void avoidSharedMemoryImages() {
    // Qt reads the variable once, when it connects to the X server; any
    // value, even an empty one, turns the images off.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace corvana::qt
