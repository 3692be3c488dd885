// SPDX-License-Identifier: MIT
#include "platformplugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <cstring>

#include "readerscharset.h"

namespace corvana::qt {
namespace {

// The value of a Qt option such as -platform, which Qt takes with one dash
// or two, or an empty array.
QByteArray option(int argc, char **argv, const char *name) {
    for (int i = 1; i + 1 < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') continue;
        if (arg[1] == '-') ++arg;
        if (std::strcmp(arg + 1, name) == 0) return argv[i + 1];
    }
    return {};
}

}  // namespace

QByteArray chosenPlatform(int argc, char **argv) {
    // Qt lets the command line win over the environment.
    const QByteArray chosen = option(argc, argv, "platform");
    return chosen.isEmpty() ? qgetenv("QT_QPA_PLATFORM") : chosen;
}

QStringList installedPlatforms(int argc, char **argv) {
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH")
                              .split(QDir::listSeparator(), Qt::SkipEmptyParts);
    const QByteArray given = option(argc, argv, "platformpluginpath");
    if (!given.isEmpty()) folders << QString::fromLocal8Bit(given);
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    QStringList keys;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            const QJsonArray found = QPluginLoader(dir.filePath(file))
                                         .metaData()
                                         .value(QStringLiteral("MetaData"))
                                         .toObject()
                                         .value(QStringLiteral("Keys"))
                                         .toArray();
            for (const auto &key : found)
                if (!keys.contains(key.toString(), Qt::CaseInsensitive)) keys << key.toString();
        }
    }
    keys.sort(Qt::CaseInsensitive);
    return keys;
}

std::string missingPlatform(int argc, char **argv) {
    const QByteArray chosen = chosenPlatform(argc, argv);
    QStringList names;
    for (const QByteArray &entry : chosen.split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        if (!name.isEmpty()) names << QString::fromLocal8Bit(name);
    }
    if (names.isEmpty()) return {};
    const QStringList installed = installedPlatforms(argc, argv);
    for (const QString &name : names) {
        if (installed.contains(name, Qt::CaseInsensitive)) return {};
        // Without Qt's Wayland plugin the program names the package to install.
        if (name.startsWith(QStringLiteral("wayland"), Qt::CaseInsensitive)) return {};
    }
    // Qt's platform names, as they are in the plugins: plain ASCII words.
    return "no Qt platform '" + escaped(chosen.toStdString(), readersCharset()) +
           "' is installed (Qt has " + installed.join(QStringLiteral(", ")).toStdString() + ")";
}

}  // namespace corvana::qt
