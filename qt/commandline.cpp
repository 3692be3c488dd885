// SPDX-License-Identifier: MIT
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <string>
#include <vector>

#include "durationargument.h"
#include "usage.h"

#ifndef CORVANA_VERSION
#error "CORVANA_VERSION must be defined by the build"
#endif

namespace corvana::qt {
namespace {

using namespace Qt::StringLiterals;

// Qt's own options, which QGuiApplication and QApplication take out of the
// command line later: those with a value, then those without.
constexpr const char *QtValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger",
};
constexpr const char *QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb"};

QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

void write(std::FILE *stream, const std::string &s) {
    std::fwrite(s.data(), 1, s.size(), stream);
    std::fflush(stream);
}

// The unknown option as it was typed, dashes and all: the parser keeps only
// its name.
std::string asTyped(const QStringList &arguments, const QString &name) {
    for (const QString &a : arguments.mid(1)) {
        if (!a.startsWith(u'-')) continue;
        QString bare = a.mid(a.startsWith(u"--") ? 2 : 1);
        bare = bare.left(bare.indexOf(u'='));
        if (bare == name) return a.toStdString();
    }
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

}  // namespace

CommandLine::CommandLine(int argc, char **argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's options have one dash and long names: -platform is not -p -l -a...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({text(usage::Help.shortName), text(usage::Help.longName)},
                                  text(usage::Help.description));
    const QCommandLineOption version(
        {text(usage::Version.shortName), text(usage::Version.longName)},
        text(usage::Version.description));
    parser.addOption(help);
    parser.addOption(version);
    for (const char *name : QtValueOptions) {
        QCommandLineOption o(QString::fromLatin1(name), {}, u"value"_s);
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    for (const char *name : QtFlagOptions) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }

    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        const std::string message = unknown.isEmpty()
                                        ? parser.errorText().toStdString()
                                        : usage::unknownOption(asTyped(arguments, unknown.first()));
        write(stderr, usage::errorLine(message));
        m_exit = usage::ExitUsage;
        return;
    }
    if (parser.isSet(help)) {
        write(stdout, usage::helpText());
        m_exit = 0;
        return;
    }
    if (parser.isSet(version)) {
        write(stdout, usage::versionText(CORVANA_VERSION));
        m_exit = 0;
        return;
    }

    std::vector<std::string> positional;
    for (const QString &a : parser.positionalArguments()) positional.push_back(a.toStdString());
    const DurationArgument duration = parseDurationArguments(positional);
    if (!duration.accepted()) {
        write(stderr, usage::errorLine(duration.Error));
        m_exit = usage::ExitUsage;
        return;
    }
    if (!positional.empty()) m_duration = duration.Digits;
}

}  // namespace corvana::qt
