// SPDX-License-Identifier: MIT
// The one-second timer kept to real time, on a short interval, watched by
// what it delivers and when. A GUI thread blocked by a sleep stands in for a
// stopped process: the clock goes on and the timeouts fall due without
// being delivered. Built once per wake-up: the timerfd (with its fallback
// for a process out of descriptors) and the QTimer of other systems.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <memory>
#include <string_view>

#include "deadlinetimer.h"

using namespace corvana;
using namespace corvana::qt;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The timerfds this process holds, as the kernel names them.
int openTimerFds() {
    int count = 0;
    const QDir fds(u"/proc/self/fd"_s);
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[64] = {};
        const QByteArray path = fds.filePath(fd).toLocal8Bit();
        if (readlink(path.constData(), target, sizeof target - 1) > 0 &&
            std::string_view(target) == "anon_inode:[timerfd]")
            ++count;
    }
    return count;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANA_SANITIZED
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(CORVANA_SANITIZED)
#define CORVANA_SANITIZED
#endif

// A timer made as the row says: "timerfd", "no descriptor left" (made while
// the process may open no more files), or "QTimer".
std::unique_ptr<DeadlineTimer> makeTimer(const QString &wake) {
    if (wake != u"no descriptor left"_s) return std::make_unique<DeadlineTimer>();
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The lowest free descriptor, as the limit: nothing more can be opened.
    const int lowest = dup(0);
    close(lowest);
    rlimit none = limit;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    setrlimit(RLIMIT_NOFILE, &none);
    auto timer = std::make_unique<DeadlineTimer>();
    setrlimit(RLIMIT_NOFILE, &limit);
    return timer;
}

// A timer with the wake-up of the current row, noting when each timeout
// comes, in milliseconds since it was enabled (or shortly after: never early).
struct Watched {
    std::unique_ptr<DeadlineTimer> timer;
    QElapsedTimer clock;
    QList<qint64> at;

    Watched(const QString &wake, std::chrono::milliseconds interval) : timer(makeTimer(wake)) {
        timer->setInterval(interval);
        QObject::connect(timer.get(), &DeadlineTimer::timeout, [this] { at << clock.elapsed(); });
    }
    void enable() {
        timer->setEnabled(true);
        clock.start();
    }
    QString seen() const {
        QStringList ms;
        for (qint64 t : at) ms << QString::number(t);
        return u"timeouts at %1 ms"_s.arg(ms.join(u", "_s));
    }
};

}  // namespace

class TestDeadlineTimer : public QObject {
    Q_OBJECT

    void wakes() {
        QTest::addColumn<QString>("wake");
        QTest::addColumn<int>("timerFds");  // the timerfds the timer opens
#ifdef CORVANA_TEST_QTIMER_WAKE
        QTest::newRow("QTimer") << u"QTimer"_s << 0;
#else
        QTest::newRow("timerfd") << u"timerfd"_s << 1;
#ifndef CORVANA_SANITIZED
        // The sanitizers read memory for their checks through a pipe of their
        // own, which a process out of descriptors cannot open: under them the
        // row would test the sanitizers.
        QTest::newRow("no descriptor left") << u"no descriptor left"_s << 0;
#endif
#endif
    }

private Q_SLOTS:
    void wakesAsBuilt_data() { wakes(); }
    void wakesAsBuilt() {
        // Otherwise the rows below could test one wake-up twice.
        QFETCH(QString, wake);
        QFETCH(int, timerFds);
        const int before = openTimerFds();
        const auto timer = makeTimer(wake);
        QCOMPARE(openTimerFds() - before, timerFds);
    }

    void catchesUpEveryMissedTimeoutOnTheGrid_data() { wakes(); }
    void catchesUpEveryMissedTimeoutOnTheGrid() {
        QFETCH(QString, wake);
        Watched w(wake, 200ms);
        w.enable();
        QThread::msleep(700);
        QTRY_VERIFY2(w.at.size() >= 4, qPrintable(w.seen()));
        // The three missed ones at once, after the block; the next one at
        // the run's fourth whole interval, not an interval after the block.
        QVERIFY2(w.at[0] >= 700 && w.at[2] - w.at[0] < 50, qPrintable(w.seen()));
        QVERIFY2(w.at[3] >= 790 && w.at[3] < 870, qPrintable(w.seen()));
    }

    void stopsWhereAHandlerDisablesIt_data() { wakes(); }
    void stopsWhereAHandlerDisablesIt() {
        // As the countdown's last tick does: the timeouts still due after it
        // are dropped, now and later.
        QFETCH(QString, wake);
        Watched w(wake, 50ms);
        QObject::connect(w.timer.get(), &DeadlineTimer::timeout, [&w] {
            if (w.at.size() == 2) w.timer->setEnabled(false);
        });
        w.enable();
        QThread::msleep(400);
        QTRY_VERIFY(!w.timer->isEnabled());
        QTest::qWait(200);
        QCOMPARE(w.at.size(), 2);
    }

    void enablingKeepsOrStartsThePhase_data() { wakes(); }
    void enablingKeepsOrStartsThePhase() {
        QFETCH(QString, wake);
        Watched w(wake, 300ms);
        w.enable();
        QThread::msleep(100);
        w.timer->setEnabled(true);
        QTRY_COMPARE(w.at.size(), 1);
        QVERIFY2(w.at[0] < 380,
                 qPrintable(u"enabling an enabled timer restarted it: "_s + w.seen()));
        QThread::msleep(100);
        const qint64 restart = w.clock.elapsed();
        w.timer->setEnabled(false);
        w.timer->setEnabled(true);
        QTRY_COMPARE(w.at.size(), 2);
        QVERIFY2(w.at[1] >= restart + 300,
                 qPrintable(u"a fresh enabling kept the old phase: "_s + w.seen()));
    }

    void disabledDeliversNothing_data() { wakes(); }
    void disabledDeliversNothing() {
        // One timeout falls due, and the wake for it is pending, before the
        // timer is disabled.
        QFETCH(QString, wake);
        Watched w(wake, 50ms);
        w.enable();
        QThread::msleep(80);
        w.timer->setEnabled(false);
        QTest::qWait(200);
        QCOMPARE(w.at.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDeadlineTimer)
#include "tst_deadlinetimer.moc"
