// SPDX-License-Identifier: MIT
#include "waylandplugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

namespace corvana::qt {

bool waylandPluginInstalled() {
    // Where Qt looks, in its order: QT_QPA_PLATFORM_PLUGIN_PATH, then the
    // "platforms" folder under each library path (QT_PLUGIN_PATH, Qt's own).
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH")
                              .split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            // The plugin's metadata is read from the file without loading it.
            const QJsonArray keys = QPluginLoader(dir.filePath(file))
                                        .metaData()
                                        .value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            for (const auto &key : keys)
                if (key.toString().startsWith(QStringLiteral("wayland"), Qt::CaseInsensitive))
                    return true;
        }
    }
    return false;
}

}  // namespace corvana::qt
