// SPDX-License-Identifier: MIT
#include "corvana.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "accessibility.h"
#include "alarm.h"
#include "buttons.h"
#include "dpi.h"
#include "flatbutton.h"
#include "formdescription.h"
#include "keyentry.h"
#include "physicalkey.h"
#include "timerstate.h"

namespace corvana::win32 {
namespace {

constexpr UINT_PTR ControlSubclass = 1;
// What Tab goes through, from TOP, where the focus starts; Shift+Tab goes back.
constexpr int TabOrder[] = {CBTop, CBMute, BtnStart, BtnClear};

// The scan code with its extended bit, so the keypad's Enter is not the main one.
std::uint64_t physicalKey(WPARAM vk, LPARAM flags) {
    return physicalKeyName(static_cast<std::uint32_t>((flags >> 16) & 0x1FF),
                           static_cast<std::uint32_t>(vk & 0xFFFF));
}

bool isRepeat(LPARAM flags) { return (flags & (LPARAM{1} << 30)) != 0; }

std::uint64_t messageTime() { return static_cast<std::uint32_t>(GetMessageTime()); }

// Posted when the window was given another size than its own.
constexpr UINT RestoreSize = WM_APP + 1;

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

    const UINT dpi = systemDpi();
    const RECT frame = FormLayout::openingFrame(dpi);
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
            installAccessibility(m_window);
            // Windows hides the boxes' focus frames until a key is pressed
            // when the program was started with the mouse: TOP has the focus
            // from the start, and shows it from the start.
            SendMessageW(m_window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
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
            const ControlDescription *c =
                describeControl(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, m_appearance.textColour(c ? c->textColour : TextColour::Background));
            SetBkColor(dc, m_appearance.background());
            return reinterpret_cast<LRESULT>(m_appearance.backgroundBrush());
        }
        case WM_DRAWITEM: {
            const auto &item = *reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
            const ControlDescription *c = describeControl(static_cast<int>(item.CtlID));
            if (!c) break;
            drawFlat(item, m_appearance.font(c->font), m_appearance.textColour(c->textColour),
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
            } else {
                FormActivate();
            }
            break;
        case FocusOnActivation:
            m_focus = reinterpret_cast<HWND>(wParam);
            return 0;
        case WM_SETFOCUS:
            // The window passes the focus on, to TOP when no control had it yet.
            SetFocus(m_focus ? m_focus : control(CBTop));
            return 0;
        case WM_WINDOWPOSCHANGED: {
            // Another program may move the window into or out of the topmost
            // layer (SetWindowPos with HWND_TOPMOST, or under Wine the X
            // window manager's Keep Above): TOP shows where it is.
            FormLayerChange((GetWindowLongPtrW(m_window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
            // Windows offers no way to resize the window, but an X window
            // manager under Wine can (fluxbox maximising it, i3 obeying
            // another program): once it is done, the window asks for its
            // own size back.
            if (IsIconic(m_window) || !IsWindowVisible(m_window)) break;
            RECT frame;
            GetWindowRect(m_window, &frame);
            const SIZE size = FormLayout::fixedFrame(m_layout.dpi());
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
            const SIZE size = FormLayout::fixedFrame(m_layout.dpi());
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
            repaintAll(m_window);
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
    m_layout.createControls(m_window);
    for (const ControlDescription &c : form.controls)
        if (c.windowClass == std::wstring_view(L"BUTTON"))
            SetWindowSubclass(control(c.id), controlProc, ControlSubclass,
                              reinterpret_cast<DWORD_PTR>(this));
    m_timerSec = std::make_unique<DeadlineTimer>(
        m_window, form.timerSec.id, form.timerSec.intervalMs, DeadlineTimer::Missed::Deliver,
        [this] { TimerSecTimer(); });
    // A late alarm tick sounds once, not once for every half second it missed.
    m_timerBeep =
        std::make_unique<DeadlineTimer>(m_window, form.timerBeep.id, form.timerBeep.intervalMs,
                                        DeadlineTimer::Missed::Drop, [this] { TimerBeepTimer(); });
    m_ops = std::make_unique<FormWindowOps>(m_window, *m_timerSec, *m_timerBeep, m_appearance,
                                            m_layout, m_tone);
    applyDpi(windowDpi(m_window));
}

void TMainForm::applyDpi(UINT dpi) {
    m_appearance.createFonts(dpi);
    m_layout.place(dpi);
    repaintAll(m_window);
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
void TMainForm::FormActivate() {
    if (m_ops) corvana::FormActivate(*m_ops);
}

void TMainForm::FormKeyUp(std::uint16_t key) { ProcessKey(*m_ops, key); }

void TMainForm::BtnStartClick() { corvana::BtnStartClick(*m_ops); }

void TMainForm::TimerSecTimer() { corvana::TimerSecTimer(*m_ops); }

void TMainForm::TimerBeepTimer() { corvana::TimerBeepTimer(*m_ops); }

void TMainForm::BtnClearClick() { corvana::BtnClearClick(*m_ops); }

void TMainForm::CBTopClick() { corvana::CBTopClick(*m_ops); }

void TMainForm::FormLayerChange(bool onTop) {
    if (m_ops) corvana::FormLayerChange(*m_ops, onTop);
}

void TMainForm::CBTopKeyUp(std::uint16_t key) { ProcessKey(*m_ops, key); }

void TMainForm::CBMuteKeyUp(std::uint16_t key) { ProcessKey(*m_ops, key); }

}  // namespace corvana::win32
