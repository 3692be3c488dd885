// SPDX-License-Identifier: MIT
#include "corvana.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "accessibility.h"
#include "alarm.h"
#include "buttons.h"
#include "flatbutton.h"
#include "formdescription.h"
#include "keyentry.h"
#include "timerstate.h"

namespace corvana::win32 {
namespace {

constexpr UINT_PTR ControlSubclass = 1;
// What Tab goes through, from TOP, where the focus starts; Shift+Tab goes back.
constexpr int TabOrder[] = {CBTop, CBMute, BtnStart, BtnClear};
// A single fixed border, no maximise box; the children paint themselves.
constexpr DWORD FormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = 0;

const ControlDescription *describe(int id) {
    for (const ControlDescription &c : mainFormDescription().controls)
        if (c.id == id) return &c;
    return nullptr;
}

// Names a physical key: the scan code with its extended bit, or the virtual
// key for synthesised input that has no scan code.
std::uint64_t physicalKey(WPARAM vk, LPARAM flags) {
    const auto scan = static_cast<std::uint64_t>((flags >> 16) & 0x1FF);
    return scan != 0 ? scan : (std::uint64_t{1} << 32) | (vk & 0xFFFF);
}

bool isRepeat(LPARAM flags) { return (flags & (LPARAM{1} << 30)) != 0; }

std::uint64_t messageTime() { return static_cast<std::uint32_t>(GetMessageTime()); }

// The window's size for a client area of the form's size at `dpi`.
SIZE fixedFrame(UINT dpi) {
    const FormDescription &form = mainFormDescription();
    RECT frame{0, 0, scaled(form.clientWidth, dpi), scaled(form.clientHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, FormStyle, FALSE, FormExStyle, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Posted when the window was given another size than its own.
constexpr UINT RestoreSize = WM_APP + 1;

// The window rectangle for a client area of the form's size at `dpi`,
// centred on the work area of the primary monitor.
RECT centredFrame(UINT dpi) {
    const SIZE size = fixedFrame(dpi);
    const RECT frame{0, 0, size.cx, size.cy};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT &work = monitor.rcWork;
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    const int x = work.left + (work.right - work.left - w) / 2;
    const int y = work.top + (work.bottom - work.top - h) / 2;
    return {x, y, x + w, y + h};
}

}  // namespace

bool TMainForm::create(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"MAINICON");
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // WM_ERASEBKGND paints the window colour, which the alarm changes.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = MainFormClass;
    if (!RegisterClassExW(&wc)) return false;

    const UINT dpi = GetDpiForSystem();
    const RECT frame = centredFrame(dpi);
    m_window = CreateWindowExW(FormExStyle, MainFormClass, mainFormDescription().caption, FormStyle,
                               frame.left, frame.top, frame.right - frame.left,
                               frame.bottom - frame.top, nullptr, nullptr, instance, this);
    return m_window != nullptr;
}

void TMainForm::show(int showCommand) {
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
}

LRESULT CALLBACK TMainForm::windowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        auto *form =
            static_cast<TMainForm *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto *form = reinterpret_cast<TMainForm *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return form ? form->handle(msg, wParam, lParam) : DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT TMainForm::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            m_tone.setWindow(m_window);
            loadDescription();
            describeForScreenReaders(m_window);
            FormCreate();
            return 0;
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(m_window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, m_appearance.backgroundBrush());
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            // Labels and boxes are opaque in the window colour.
            const ControlDescription *c = describe(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, Appearance::textColour(c ? c->textColour : TextColour::Background));
            SetBkColor(dc, m_appearance.background());
            return reinterpret_cast<LRESULT>(m_appearance.backgroundBrush());
        }
        case WM_DRAWITEM: {
            const auto &item = *reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
            const ControlDescription *c = describe(static_cast<int>(item.CtlID));
            if (!c) break;
            drawFlat(item, m_appearance.font(c->font), Appearance::textColour(c->textColour),
                     m_appearance.background());
            return TRUE;
        }
        case WM_COMMAND:
            if (lParam) onCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_TIMER:
            if (wParam == m_timerSec->id()) m_timerSec->wake();
            if (wParam == m_timerBeep->id()) m_timerBeep->wake();
            if (wParam == WaveOutTone::ReleaseTimer) m_tone.releaseDue();
            return 0;
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND) onResume();
            return TRUE;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            keyDown(wParam, lParam);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (keyUp(wParam, lParam)) FormKeyUp(static_cast<std::uint16_t>(wParam));
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && GetParent(focus) == m_window) m_focus = focus;
            }
            break;
        case WM_SETFOCUS:
            // The window passes the focus on, to TOP when no control had it yet.
            SetFocus(m_focus ? m_focus : control(CBTop));
            return 0;
        case WM_WINDOWPOSCHANGED: {
            // Windows offers no way to resize the window, but an X window
            // manager under Wine can (fluxbox maximising it, i3 obeying
            // another program): once it is done, the window asks for its
            // own size back.
            if (IsIconic(m_window) || !IsWindowVisible(m_window)) break;
            RECT frame;
            GetWindowRect(m_window, &frame);
            const SIZE size = fixedFrame(m_dpi);
            if (frame.right - frame.left == size.cx && frame.bottom - frame.top == size.cy)
                m_fixedPlace = POINT{frame.left, frame.top};
            else
                PostMessageW(m_window, RestoreSize, 0, 0);
            break;
        }
        case RestoreSize: {
            if (IsZoomed(m_window)) ShowWindow(m_window, SW_RESTORE);
            RECT frame;
            GetWindowRect(m_window, &frame);
            const SIZE size = fixedFrame(m_dpi);
            if (frame.right - frame.left == size.cx && frame.bottom - frame.top == size.cy)
                return 0;
            // Back in its place too: the window manager moved it with the new size.
            const POINT place = m_fixedPlace.value_or(POINT{frame.left, frame.top});
            SetWindowPos(m_window, nullptr, place.x, place.y, size.cx, size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_DPICHANGED: {
            applyDpi(HIWORD(wParam));
            const RECT &r = *reinterpret_cast<const RECT *>(lParam);
            SetWindowPos(m_window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SYSCOLORCHANGE:
            repaintAll();
            break;
        case WM_CLOSE:
            DestroyWindow(m_window);
            return 0;
        case WM_DESTROY:
            m_timerSec->setEnabled(false);
            m_timerBeep->setEnabled(false);
            m_tone.close();
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(m_window, msg, wParam, lParam);
}

void TMainForm::loadDescription() {
    const FormDescription &form = mainFormDescription();
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE));
    for (const ControlDescription &c : form.controls) {
        HWND h =
            CreateWindowExW(0, c.windowClass, c.caption, c.style, 0, 0, 0, 0, m_window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
        m_controls.at(static_cast<std::size_t>(c.id - LabHH)) = h;
        if (c.windowClass == std::wstring_view(L"BUTTON") &&
            (c.style & BS_TYPEMASK) == BS_OWNERDRAW) {
            makeFlat(h);
        } else if (c.windowClass == std::wstring_view(L"BUTTON")) {
            // A themed box draws its text in the theme's colour; the plain
            // one takes the window's text and background colours.
            SetWindowTheme(h, L"", L"");
        }
        if (c.windowClass == std::wstring_view(L"BUTTON"))
            SetWindowSubclass(h, controlProc, ControlSubclass, reinterpret_cast<DWORD_PTR>(this));
    }
    m_timerSec = std::make_unique<DeadlineTimer>(
        m_window, form.timerSec.id, form.timerSec.intervalMs, DeadlineTimer::Missed::Deliver,
        [this] { TimerSecTimer(); });
    // A late alarm tick sounds once, not once for every half second it missed.
    m_timerBeep =
        std::make_unique<DeadlineTimer>(m_window, form.timerBeep.id, form.timerBeep.intervalMs,
                                        DeadlineTimer::Missed::Drop, [this] { TimerBeepTimer(); });
    applyDpi(GetDpiForWindow(m_window));
}

void TMainForm::applyDpi(UINT dpi) {
    m_dpi = dpi;
    m_appearance.createFonts(dpi);
    for (const ControlDescription &c : mainFormDescription().controls) {
        SendMessageW(control(c.id), WM_SETFONT, reinterpret_cast<WPARAM>(m_appearance.font(c.font)),
                     FALSE);
        layout(c.id);
    }
    repaintAll();
}

void TMainForm::layout(int id) {
    const ControlDescription *c = describe(id);
    HWND h = control(id);
    if (!c || !h) return;
    int left = scaled(c->left, m_dpi);
    int width = scaled(c->width, m_dpi);
    if (c->windowClass == std::wstring_view(L"STATIC")) {
        // Labels grow with their text, never below the form's width; a
        // right-aligned one keeps its right edge, so "100" hours grow left,
        // as far as the window's edge.
        wchar_t text[16];
        const int length = GetWindowTextW(h, text, static_cast<int>(std::size(text)));
        HDC dc = GetDC(h);
        const HGDIOBJ old = SelectObject(dc, m_appearance.font(c->font));
        SIZE size{};
        GetTextExtentPoint32W(dc, text, length, &size);
        SelectObject(dc, old);
        ReleaseDC(h, dc);
        const int needed = static_cast<int>(size.cx);
        if (needed > width) {
            if (c->style & SS_RIGHT) left = std::max(0, left + width - needed);
            width = needed;
        }
    }
    // Asked again only for a change: under Wine even a move to where the
    // control already is goes to the server and wakes the program.
    const int top = scaled(c->top, m_dpi);
    const int height = scaled(c->height, m_dpi);
    const RECT place{left, top, left + width, top + height};
    RECT &placed = m_placed.at(static_cast<std::size_t>(id - LabHH));
    if (EqualRect(&place, &placed)) return;
    placed = place;
    // A label that moves or shrinks leaves the window to repaint what it
    // uncovered, which SetWindowPos sees to.
    SetWindowPos(h, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::repaintAll() {
    // All at once, so the screen never shows the window half in one colour.
    RedrawWindow(m_window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void TMainForm::keyDown(WPARAM vk, LPARAM flags) {
    m_keys.press(physicalKey(vk, flags), messageTime(), isRepeat(flags));
}

bool TMainForm::keyUp(WPARAM vk, LPARAM flags) {
    // A key-up never repeats; its bit 30 is always set.
    return m_keys.release(physicalKey(vk, flags), messageTime(), false);
}

LRESULT CALLBACK TMainForm::controlProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR data) {
    auto &form = *reinterpret_cast<TMainForm *>(data);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            form.keyDown(wParam, lParam);
            if (wParam == VK_TAB) {
                form.tabFrom(control);
                return 0;
            }
            // Passed on, so Space toggles a box or presses a button; Enter
            // a button ignores.
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (form.keyUp(wParam, lParam)) {
                const auto key = static_cast<std::uint16_t>(wParam);
                // The buttons have no key handler of their own: the form's
                // takes what they do not, Enter and the digits among them.
                switch (GetDlgCtrlID(control)) {
                    case CBTop:
                        form.CBTopKeyUp(key);
                        break;
                    case CBMute:
                        form.CBMuteKeyUp(key);
                        break;
                    default:
                        form.FormKeyUp(key);
                }
            }
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(control, controlProc, ControlSubclass);
            break;
    }
    return DefSubclassProc(control, msg, wParam, lParam);
}

void TMainForm::tabFrom(HWND control) {
    const bool backwards = GetKeyState(VK_SHIFT) < 0;
    const int count = static_cast<int>(std::size(TabOrder));
    const auto at = std::find(std::begin(TabOrder), std::end(TabOrder), GetDlgCtrlID(control));
    const int here = at == std::end(TabOrder) ? 0 : static_cast<int>(at - std::begin(TabOrder));
    SetFocus(this->control(TabOrder[(here + (backwards ? count - 1 : 1)) % count]));
}

void TMainForm::onCommand(int id, int code) {
    if (code != BN_CLICKED) return;
    switch (id) {
        case BtnStart:
            BtnStartClick();
            break;
        case BtnClear:
            BtnClearClick();
            break;
        case CBTop:
            CBTopClick();
            break;
    }
}

void TMainForm::onResume() {
    // The wake-ups were frozen with the machine; what fell due meanwhile is
    // delivered now rather than at the next armed wake.
    m_timerSec->wake();
    m_timerBeep->wake();
}

void TMainForm::FormCreate() { corvana::FormCreate(); }

void TMainForm::FormKeyUp(std::uint16_t key) { ProcessKey(m_ops, key); }

void TMainForm::BtnStartClick() { corvana::BtnStartClick(m_ops); }

void TMainForm::TimerSecTimer() { corvana::TimerSecTimer(m_ops); }

void TMainForm::TimerBeepTimer() { corvana::TimerBeepTimer(m_ops); }

void TMainForm::BtnClearClick() { corvana::BtnClearClick(m_ops); }

void TMainForm::CBTopClick() { corvana::CBTopClick(m_ops); }

void TMainForm::CBTopKeyUp(std::uint16_t key) { ProcessKey(m_ops, key); }

void TMainForm::CBMuteKeyUp(std::uint16_t key) { ProcessKey(m_ops, key); }

}  // namespace corvana::win32
