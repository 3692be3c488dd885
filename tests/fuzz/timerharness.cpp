// SPDX-License-Identifier: MIT
#include "timerharness.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "alarm.h"
#include "buttons.h"
#include "fakewindow.h"
#include "keyentry.h"
#include "timerstate.h"

namespace corvana::fuzz {
namespace {

// Decodes fuzz bytes into timer events, plays them through the timer's handlers on a FakeWindow,
// and aborts once TimerState and the window disagree. Harness::run records each event, takes a
// snapshot, applies it and checks the invariants; events of many ticks are also checked after each
// tick. If the event raised a warning, the snapshot must still match. TimerState is shared with
// the handlers and outlives a Harness, so run calls FormCreate before anything else. A failure
// prints the state and the events so far, enough to repeat the session by hand.
struct Event {
    Op op;
    unsigned arg;
};

// The short and long tick opcodes share a name because Event::arg already holds the final tick
// count: SecLong with operand 1 prints as "sec-ticks 512".
const char *opName(Op op) {
    switch (op) {
        case Op::Key:
            return "key";
        case Op::Digit:
            return "digit";
        case Op::Enter:
            return "enter";
        case Op::RunStop:
            return "run/stp";
        case Op::Clear:
            return "clr";
        case Op::SecTicks:
        case Op::SecLong:
            return "sec-ticks";
        case Op::BeepTicks:
        case Op::BeepLong:
            return "beep-ticks";
        case Op::Top:
            return "toggle-top";
        case Op::Mute:
            return "toggle-mute";
        case Op::Count:
            break;
    }
    return "?";
}

// Everything an event may change that a warning must leave alone.
struct Snapshot {
    TTimerState state;
    std::array<std::string, 3> fields;
    std::string caption;
    bool secEnabled, beepEnabled, top, stayOnTop;
    WindowColour colour;
    int beeps;

    // Compares member by member, so a field added here is covered once snapshot() fills it. The
    // window's warning count must stay out: a warning raises it, and the comparison would then
    // fail every time.
    bool operator==(const Snapshot &) const = default;
};

// One Harness plays one input: the window, the event record and the tick budget start fresh with
// it.
class Harness {
public:
    void run(const std::uint8_t *data, std::size_t size);

private:
    Snapshot snapshot() const;
    void apply(const Event &e);
    bool tick(WindowTimer timer);
    void checkInvariants();
    void checkWarningChangedNothing(const Snapshot &before);
    [[noreturn]] void fail(const char *rule, const std::string &detail = {});
    static std::string describe(const Snapshot &s);

    FakeWindow m_window;
    std::vector<Event> m_events;
    // A budget for the whole input, not for one event.
    unsigned m_ticksLeft = MaxTicksPerInput;
    // Counts from 1 within the current event; stays 0 for an event that delivers no tick.
    unsigned m_tickInEvent = 0;
};

// The values are matched to Snapshot's members by position. Two neighbouring bools swapped here
// would still compile and mislabel the report.
Snapshot Harness::snapshot() const {
    const auto &w = m_window;
    return {TimerState, w.fields,    w.caption, w.secEnabled, w.beepEnabled,
            w.top,      w.stayOnTop, w.colour,  w.beeps};
}

// Gives the timer's values first and the window's after the bar, so that a disagreement such as
// OnTop=1 beside top=0 can be read off one line.
std::string Harness::describe(const Snapshot &s) {
    const auto &t = s.state;
    std::string out = "Digits=[";
    for (std::size_t i = 0; i < t.Digits.size(); ++i)
        out += (i ? "," : "") + std::to_string(t.Digits[i]);
    out += "] SecsLeft=" + std::to_string(t.SecsLeft) + " SecsSet=" + std::to_string(t.SecsSet) +
           " Running=" + std::to_string(t.Running) + " Alarming=" + std::to_string(t.Alarming) +
           " BlinkCount=" + std::to_string(t.BlinkCount) + " OnTop=" + std::to_string(t.OnTop) +
           " | shown=" + s.fields[0] + ":" + s.fields[1] + ":" + s.fields[2] +
           " caption=" + s.caption + " sec=" + (s.secEnabled ? "on" : "off") +
           " beep=" + (s.beepEnabled ? "on" : "off") + " top=" + (s.top ? "1" : "0") +
           " layer=" + (s.stayOnTop ? "top" : "normal") +
           " colour=" + (s.colour == WindowColour::Red ? "red" : "plain") +
           " beeps=" + std::to_string(s.beeps);
    return out;
}

// The last event listed is the one that broke the rule, since run records an event before it
// applies it. The flush comes first because abort need not write out buffered streams.
void Harness::fail(const char *rule, const std::string &detail) {
    std::fprintf(stderr, "\n*** timer invariant broken: %s\n", rule);
    if (!detail.empty()) std::fprintf(stderr, "    %s\n", detail.c_str());
    std::fprintf(stderr, "    state: %s\n", describe(snapshot()).c_str());
    std::fprintf(stderr, "    after %zu event(s), tick %u of the last:\n", m_events.size(),
                 m_tickInEvent);
    for (const Event &e : m_events) std::fprintf(stderr, "      %s %u\n", opName(e.op), e.arg);
    std::fflush(stderr);
    std::abort();
}

void Harness::checkInvariants() {
    const auto &t = TimerState;
    const auto &w = m_window;
    const auto is01 = [](std::uint16_t v) { return v == 0 || v == 1; };
    if (!is01(t.Running) || !is01(t.Alarming) || !is01(t.OnTop))
        fail("Running, Alarming and OnTop are each 0 or 1");
    if (t.Running == 1 && t.Alarming == 1) fail("Running and Alarming are never both 1");

    for (std::size_t i = 0; i < t.Digits.size(); ++i) {
        // Only the first cell may hold 10. Field 0 is then three characters wide: cells 10 and 0
        // must show as "100".
        const unsigned limit = i == 0 ? 10 : 9;
        if (t.Digits[i] > limit)
            fail("a cell holds 0-9 (the hours tens up to 10)",
                 "cell " + std::to_string(i) + " holds " + std::to_string(t.Digits[i]));
    }
    // The fields are rewritten from the cells whenever the cells change, so
    // the window never shows anything but the cells.
    for (int f = 0; f < 3; ++f) {
        // Field f joins cells 2f and 2f+1, so field 1 shows cells 2 and 3.
        const std::string expected =
            std::to_string(t.Digits[2 * f]) + std::to_string(t.Digits[2 * f + 1]);
        if (w.fields[f] != expected)
            fail("the fields show the cells", "field " + std::to_string(f) + " shows '" +
                                                  w.fields[f] + "', cells say '" + expected + "'");
    }

    if (t.Running == 1 && t.SecsSet == 0) fail("a run has a duration (SecsSet > 0)");
    if (t.Running == 1 && t.SecsLeft > t.SecsSet)
        fail("a run has no more left than was set (SecsLeft <= SecsSet)");

    if (w.secEnabled != (t.Running == 1)) fail("the one-second timer is on exactly while Running");
    // Holds one way only: Alarming may stay 1 with the timer off, once CLR has silenced the alarm.
    if (w.beepEnabled && t.Alarming != 1) fail("the alarm timer is on only while Alarming");
    if (w.sounding != w.beepEnabled)
        fail("the window is told the alarm sounds exactly while its timer is on");

    // An alarm that is silenced but not yet acknowledged therefore shows RUN.
    const bool stop = t.Running == 1 || (t.Alarming == 1 && w.beepEnabled);
    const char *expectedCaption = stop ? "STP" : "RUN";
    if (w.caption != expectedCaption)
        fail("the caption is STP exactly while running or sounding",
             std::string("expected ") + expectedCaption + ", saw " + w.caption);

    if ((t.OnTop == 1) != w.top) fail("OnTop mirrors the TOP box");
    if (w.stayOnTop != w.top) fail("the window's layer follows the TOP box");

    // The limit itself is a valid count: 6400 is reached, and the next tick makes it 0.
    if (t.BlinkCount > BlinkWrap)
        fail("BlinkCount wraps before passing the limit",
             "limit " + std::to_string(BlinkWrap) + ", saw " + std::to_string(t.BlinkCount));
}

void Harness::checkWarningChangedNothing(const Snapshot &before) {
    const Snapshot after = snapshot();
    if (!(after == before))
        fail("a zero-duration warning changes nothing",
             "before: " + describe(before) + "\n    after:  " + describe(after));
}

// Delivers one tick, or returns false without calling the handler when that timer is off or the
// budget is spent. The false ends the loop in apply.
bool Harness::tick(WindowTimer timer) {
    const bool on = timer == WindowTimer::Sec ? m_window.secEnabled : m_window.beepEnabled;
    if (!on || m_ticksLeft == 0) return false;
    --m_ticksLeft;
    ++m_tickInEvent;
    if (timer == WindowTimer::Sec)
        TimerSecTimer(m_window);
    else
        TimerBeepTimer(m_window);
    return true;
}

void Harness::apply(const Event &e) {
    switch (e.op) {
        case Op::Key:
        case Op::Digit:
        case Op::Enter:
            // Digit and Enter take the same path as a raw key; they exist so that useful keys come
            // up often. The cast loses nothing, as run builds arg from at most two bytes.
            ProcessKey(m_window, static_cast<std::uint16_t>(e.arg));
            break;
        case Op::RunStop:
            BtnStartClick(m_window);
            break;
        case Op::Clear:
            BtnClearClick(m_window);
            break;
        case Op::SecTicks:
        case Op::SecLong:
        case Op::BeepTicks:
        case Op::BeepLong: {
            const auto timer =
                e.op == Op::SecTicks || e.op == Op::SecLong ? WindowTimer::Sec : WindowTimer::Beep;
            // The condition delivers the tick and the body checks its result. Ten ticks asked of a
            // three-second run stop after three, when the timer has gone off.
            for (unsigned i = 0; i < e.arg && tick(timer); ++i) {
                checkInvariants();
                // The recorder keeps every call; a long run would fill memory.
                m_window.log.clear();
            }
            break;
        }
        case Op::Top:
            m_window.setTop(!m_window.top);
            break;
        case Op::Mute:
            // A plain flag with no handler to call; the alarm tick reads it.
            m_window.mute = !m_window.mute;
            break;
        case Op::Count:
            break;
    }
}

void Harness::run(const std::uint8_t *data, std::size_t size) {
    FormCreate();
    std::size_t pos = 0;
    // Yields 0 past the end, so an input cut short inside an operand still decodes to a whole
    // event.
    const auto next = [&]() -> unsigned { return pos < size ? data[pos++] : 0u; };

    while (pos < size) {
        // With eleven opcodes, byte 13 gives 2, which is Enter. The remainder is always below
        // Op::Count, so that value never reaches the switch.
        const auto op = static_cast<Op>(next() % static_cast<unsigned>(Op::Count));
        Event e{op, 0};
        switch (op) {
            case Op::Key:
                e.arg = next();
                // A statement of its own, so that the low byte is sure to be read before the high
                // one.
                e.arg |= next() << 8;
                break;
            case Op::Digit:
                e.arg = Vk0 + next() % 10;
                break;
            case Op::Enter:
                e.arg = VkReturn;
                break;
            case Op::SecTicks:
            case Op::BeepTicks:
                // The added 1 makes an operand of 0 still ask for a tick.
                e.arg = next() + 1;
                break;
            case Op::SecLong:
                // Operand 255 asks for 65536 ticks, so eight such events can use up the whole
                // budget of 524288.
                e.arg = (next() + 1) * 256;
                break;
            case Op::BeepLong:
                // Steps small enough to end an alarm on either side of the wrap.
                e.arg = (next() + 1) * 32;
                break;
            default:
                break;
        }
        // Recorded before it is applied, or a failure inside the event would leave it out of the
        // report.
        m_events.push_back(e);
        m_tickInEvent = 0;

        const Snapshot before = snapshot();
        // The count only ever serves as a before and after pair: a difference means that this
        // event warned.
        const int warnings = m_window.warnings;
        apply(e);
        m_window.log.clear();
        if (m_window.warnings != warnings) checkWarningChangedNothing(before);
        checkInvariants();
    }
}

}  // namespace

// A new Harness for each input, so that no window state or spent ticks carry over and a crash
// input repeats on its own.
void runInput(const std::uint8_t *data, std::size_t size) {
    Harness harness;
    harness.run(data, size);
}

}  // namespace corvana::fuzz
