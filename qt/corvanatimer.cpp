// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QPixmapCache>
#include <cstdio>
#include <optional>
#include <string>

#include "appicon.h"
#include "commandline.h"
#include "corvana.h"
#include "durationargument.h"
#include "endonsignal.h"
#include "platformplugins.h"
#include "silentbus.h"
#include "startfailure.h"
#include "wayland/waylandplugin.h"
#include "x11/closethroughmodal.h"
#include "x11/fixedwindow.h"
#include "x11/keyrepeat.h"
#include "x11/platformchoice.h"
#include "x11/quietrepaint.h"
#include "x11/toplayerwatch.h"
#include "x11/windowgonewatch.h"

using namespace Qt::StringLiterals;

int main(int argc, char *argv[]) {
    // Before the display: --help, --version and a wrong command line need none.
    const corvana::qt::CommandLine commandLine(argc, argv);
    if (commandLine.exitStatus()) return *commandLine.exitStatus();
    if (const std::string missing = corvana::qt::missingPlatform(argc, argv); !missing.empty()) {
        std::fprintf(stderr, "corvana-timer: %s\n", missing.c_str());
        return 1;
    }
    // Asked first, and heard after the display has opened: each waits for
    // another program, and the two waits overlap.
    corvana::qt::SilentBusProbe silentBus;
    corvana::qt::DisplayProbe display(argc, argv);
    if (!display.failure().empty()) {
        std::fprintf(stderr, "corvana-timer: %s\n", display.failure().c_str());
        return 1;
    }
    if (display.opened() == corvana::qt::DisplayProbe::Opened::Wayland &&
        !corvana::qt::waylandPluginInstalled()) {
        const std::string &x = display.xFailure();
        std::fprintf(stderr,
                     "corvana-timer: cannot open a display: %s%sQt's Wayland platform plugin is "
                     "missing (install the package qt6-wayland)\n",
                     x.c_str(), x.empty() ? "" : " and ");
        return 1;
    }
    if (!display.note().empty())
        std::fprintf(stderr, "corvana-timer: %s\n", display.note().c_str());
    corvana::qt::preferPlatformWithStayOnTop(display);
    corvana::qt::avoidSharedMemoryImages();
    // A healthy bus answers in a millisecond; a user waits a couple of seconds
    // for a window, not for ever.
    if (const std::string why = silentBus.avoid(std::chrono::seconds(2)); !why.empty())
        std::fprintf(stderr, "corvana-timer: %s\n", why.c_str());
    std::optional<corvana::qt::FatalAsOneLine> fatalAsOneLine(std::in_place);
    QApplication app(argc, argv);
    fatalAsOneLine.reset();
    display.close();
    // Before the window, so that the window is gone when a signal that ended
    // the program is raised again.
    corvana::qt::EndOnSignal endOnSignal;
    QGuiApplication::setDesktopFileName(u"org.corvana.Timer"_s);
    QGuiApplication::setWindowIcon(corvana::qt::appIcon());
    // Qt empties its pixmap cache on a timer 30 s after the style last cached
    // a control, which wakes an idle timer for nothing; the window's few small
    // controls paint as fast without the cache.
    QPixmapCache::setCacheLimit(0);
    // On X11: a held key repeats as presses alone, and the window stays
    // fixed under every window manager (the atom that takes is asked for
    // while the form is built).
    corvana::qt::X11KeyRepeat keyRepeat;
    corvana::qt::FixedWindow fixedWindow;

    corvana::qt::TMainForm MainForm;
    keyRepeat.onLetGoElsewhere(
        [&MainForm](std::uint32_t code) { MainForm.keyLetGoElsewhere(code); });
    corvana::qt::CloseThroughModal closeThroughModal(MainForm);
    fixedWindow.keep(MainForm);
    corvana::qt::WindowGoneWatch windowGone(MainForm);
    corvana::qt::TopLayerWatch topLayer(
        MainForm, [&MainForm](bool onTop) { MainForm.FormLayerChange(onTop); });
    // A duration given is typed in and started as from the keyboard, so the
    // window opens counting.
    if (const auto &digits = commandLine.duration())
        for (const std::uint16_t key : corvana::durationKeys(*digits)) MainForm.FormKeyUp(key);
    MainForm.showCentred();
    return app.exec();
}
