// SPDX-License-Identifier: MIT
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// False when the text did not all reach the stream (a full disk, a closed pipe).
bool write(std::FILE *stream, const std::string &s) {
    const bool written = std::fwrite(s.data(), 1, s.size(), stream) == s.size();
    return std::fflush(stream) == 0 && written;
}

// The answer to --help or --version: status 0 only when it was all written,
// so that a script never takes a lost answer for one.
int answer(const std::string &text) {
    if (write(stdout, text)) return 0;
    const int error = errno;
    write(stderr, usage::errorLine("cannot write to standard output: " +
                                   std::string(std::strerror(error))));
    return 1;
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
        m_exit = answer(usage::helpText());
        return;
    }
    if (parser.isSet(version)) {
        m_exit = answer(usage::versionText(CORVANA_VERSION));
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
