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
#include "readerscharset.h"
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
std::string asTyped(const QStringList &arguments, const std::vector<std::string> &bytes,
                    const QString &name) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (!a.startsWith(u'-')) continue;
        QString bare = a.mid(a.startsWith(u"--") ? 2 : 1);
        bare = bare.left(bare.indexOf(u'='));
        if (bare == name) return bytes[std::size_t(i)];
    }
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

// The positional arguments as the bytes they were given as: Qt reads them
// as UTF-8, which would hide a stray byte behind U+FFFD.
std::vector<std::string> positionalBytes(const QStringList &positional,
                                         const QStringList &arguments,
                                         const std::vector<std::string> &bytes) {
    std::vector<std::string> found;
    qsizetype at = 1;
    for (const QString &p : positional) {
        while (at < arguments.size() && arguments[at] != p) ++at;
        found.push_back(at < arguments.size() ? bytes[std::size_t(at++)] : p.toStdString());
    }
    return found;
}

}  // namespace

CommandLine::CommandLine(int argc, char **argv) {
    QStringList arguments;
    std::vector<std::string> bytes;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        bytes.emplace_back(argv[i]);
    }
    const Charset charset = readersCharset();

    QCommandLineParser parser;
    // Qt's options have one dash and long names: -platform is not -p -l -a...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({text(usage::Help.shortName), text(usage::Help.longName)},
                                  text(usage::Help.description));
    const QCommandLineOption version(
        {text(usage::Version.shortName), text(usage::Version.otherShortName),
         text(usage::Version.longName)},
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
        std::string message =
            unknown.isEmpty()
                ? parser.errorText().toStdString()
                : usage::unknownOption(asTyped(arguments, bytes, unknown.first()), charset);
        // Said as the Windows program says it, not in Qt's words.
        for (std::size_t i = 1; unknown.isEmpty() && i < bytes.size() && bytes[i] != "--"; ++i) {
            if (const usage::Option *o = usage::optionWithValue(bytes[i])) {
                message = usage::unexpectedValue(*o, bytes[i], charset);
                break;
            }
        }
        write(stderr, usage::errorLine(message));
        m_exit = usage::ExitUsage;
        return;
    }
    if (parser.isSet(help)) {
        m_exit = answer(usage::helpText(usage::System::Linux));
        return;
    }
    if (parser.isSet(version)) {
        m_exit = answer(usage::versionText(CORVANA_VERSION));
        return;
    }

    const std::vector<std::string> positional =
        positionalBytes(parser.positionalArguments(), arguments, bytes);
    const DurationArgument duration = parseDurationArguments(positional, charset);
    if (!duration.accepted()) {
        write(stderr, usage::errorLine(duration.Error));
        m_exit = usage::ExitUsage;
        return;
    }
    if (!positional.empty()) m_duration = duration.Digits;
}

}  // namespace corvana::qt
