// SPDX-License-Identifier: MIT
#include "accessibility.h"

#include <oleacc.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

#include "controlids.h"
#include "texts.h"
#include "widetext.h"

namespace corvana::win32 {
namespace {

// The alert's object on the main window; positive identifiers are the
// program's own.
constexpr LONG AlarmNoticeId = 1;
// The last sentence told to a screen reader, an alert of its own.
constexpr LONG AnnouncementId = 2;
std::wstring announcement;

// The name travels as a bare pointer through the subclass data into LabelObject, which does not
// copy it, so it must outlive the labels and their objects. String literals do.
struct FieldName {
    int id;
    const wchar_t *name;
};

constexpr FieldName FieldNames[] = {{LabHH, L"Hours"}, {LabMM, L"Minutes"}, {LabSS, L"Seconds"}};
constexpr int Colons[] = {Label1, Label2};
constexpr int Captioned[] = {BtnStart, BtnClear, CBTop, CBMute};

// What an object of the window reads as, beside what the system's standard
// object says of it.
enum class Reading {
    // A time field: static text named by what it counts, its digits its value.
    Field,
    // A colon: there to be seen, out of the reading order.
    Colon,
    // A button or box: named by a word a voice says, its caption its description.
    Captioned,
    // The window's client area: how to use the window as its description.
    Window,
};

// The apartment the readers' calls come into: the GUI thread's, made the
// first time a reader asks for one of the objects below, so a program no
// reader looks at never starts COM.
bool comReady() {
    // The static runs CoInitializeEx once, on the first calling thread, and keeps the result for
    // later calls. RPC_E_CHANGED_MODE means the thread already has COM in another mode, which
    // still lets it be used.
    static const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
}

// MSAA passes a child identifier with its calls; CHILDID_SELF means the object itself and not an
// element inside it.
bool isSelf(const VARIANT &child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// VariantInit does not read the old contents, which an out parameter may leave undefined on entry.
HRESULT number(VARIANT *out, long value) {
    if (!out) return E_POINTER;
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
    return S_OK;
}

// The caller frees the BSTR, so it gets a fresh copy. A null value yields S_FALSE, MSAA's "no such
// property", while an empty string is a real value and yields S_OK.
HRESULT text(BSTR *out, const wchar_t *value) {
    if (!out) return E_POINTER;
    *out = value ? SysAllocString(value) : nullptr;
    return value ? (*out ? S_OK : E_OUTOFMEMORY) : S_FALSE;
}

HRESULT nothing(VARIANT *out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    return S_FALSE;
}

// IUnknown and IDispatch for the objects below. Readers call IAccessible
// itself; IDispatch has no type information to give.
class ObjectBase : public IAccessible {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **out) override {
        if (!out) return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three.
        if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
            riid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        // The out pointer is already null here, so the default queryOther can refuse without
        // touching it.
        return queryOther(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&m_refs));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG refs = InterlockedDecrement(&m_refs);
        // The count is returned from the local copy because the object and m_refs are gone after
        // the delete.
        if (refs == 0) delete this;
        return static_cast<ULONG>(refs);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *,
                                     EXCEPINFO *, UINT *) override {
        return E_NOTIMPL;
    }
    // Set in MSAA's earliest days and long deprecated.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

protected:
    // Protected, so outside code has to end an object through Release; virtual, so that the delete
    // there also runs LabelObject's destructor.
    virtual ~ObjectBase() = default;
    virtual HRESULT queryOther(REFIID, void **) { return E_NOINTERFACE; }

private:
    // Starts at 1 for the creator's own reference, which handOver gives up.
    LONG m_refs = 1;
};

std::wstring windowText(HWND window) {
    wchar_t buffer[64];
    const int n = GetWindowTextW(window, buffer, static_cast<int>(std::size(buffer)));
    return std::wstring(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

// An object of the window as the system's standard object reads it, with
// what its Reading changes.
class ControlObject final : public ObjectBase {
public:
    ControlObject(HWND control, IAccessible *standard, Reading reading, const wchar_t *fieldName)
        : m_control(control), m_standard(standard), m_reading(reading), m_fieldName(fieldName) {}

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *out) override {
        if (isSelf(child) && m_reading == Reading::Field) return text(out, m_fieldName);
        if (isSelf(child) && m_reading == Reading::Captioned) {
            const std::string caption = narrow(windowText(m_control));
            return text(out, widen(texts::spokenName(caption)).c_str());
        }
        return m_standard->get_accName(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *out) override {
        if (!isSelf(child) || m_reading != Reading::Field)
            return m_standard->get_accValue(child, out);
        return text(out, windowText(m_control).c_str());
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *out) override {
        if (isSelf(child) && m_reading == Reading::Captioned)
            return text(out, windowText(m_control).c_str());
        if (isSelf(child) && m_reading == Reading::Window)
            return text(out, widen(texts::WindowDescription).c_str());
        return m_standard->get_accDescription(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *out) override {
        if (isSelf(child) && isLabel()) return number(out, ROLE_SYSTEM_STATICTEXT);
        return m_standard->get_accRole(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *out) override {
        const HRESULT hr = m_standard->get_accState(child, out);
        if (FAILED(hr) || !isSelf(child) || !isLabel() || out->vt != VT_I4) return hr;
        // Labels never take the focus; the text is there to be read.
        long state = (out->lVal & ~STATE_SYSTEM_FOCUSABLE) | STATE_SYSTEM_READONLY;
        if (m_reading == Reading::Colon) state |= STATE_SYSTEM_INVISIBLE;
        return number(out, state);
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **out) override {
        return m_standard->get_accParent(out);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long *out) override {
        return m_standard->get_accChildCount(out);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **out) override {
        return m_standard->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *out) override {
        return m_standard->get_accHelp(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, long *topic) override {
        return m_standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *out) override {
        return m_standard->get_accKeyboardShortcut(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *out) override {
        return m_standard->get_accFocus(out);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *out) override {
        return m_standard->get_accSelection(out);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *out) override {
        return m_standard->get_accDefaultAction(child, out);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return m_standard->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long *x, long *y, long *w, long *h,
                                          VARIANT child) override {
        return m_standard->accLocation(x, y, w, h, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT *out) override {
        return m_standard->accNavigate(direction, start, out);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT *out) override {
        return m_standard->accHitTest(x, y, out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return m_standard->accDoDefaultAction(child);
    }

private:
    ~ControlObject() override { m_standard->Release(); }
    // The window handle and the rest the standard object knows (IOleWindow,
    // IEnumVARIANT) come from it.
    HRESULT queryOther(REFIID riid, void **out) override {
        return m_standard->QueryInterface(riid, out);
    }
    bool isLabel() const { return m_reading == Reading::Field || m_reading == Reading::Colon; }

    HWND m_control;
    IAccessible *m_standard;
    Reading m_reading;
    const wchar_t *m_fieldName;
};

// An alert (the alarm's, or a sentence for a screen reader): a part of the
// window that is not in its tree and not on screen, only named by the alert
// event.
class AlarmNotice final : public ObjectBase {
public:
    AlarmNotice(HWND window, std::wstring name) : m_window(window), m_name(std::move(name)) {}

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *out) override {
        return isSelf(child) ? text(out, m_name.c_str()) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *out) override {
        return isSelf(child) ? number(out, ROLE_SYSTEM_ALERT) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *out) override {
        return isSelf(child) ? number(out, STATE_SYSTEM_ALERT_HIGH) : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **out) override {
        return AccessibleObjectFromWindow(m_window, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IDispatch), reinterpret_cast<void **>(out));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long *out) override {
        if (!out) return E_POINTER;
        *out = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch **out) override {
        if (out) *out = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *out) override {
        return none(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR *out) override {
        return none(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR *out) override {
        return none(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT child, long *topic) override {
        if (topic) *topic = 0;
        return none(child, file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR *out) override {
        return none(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *out) override {
        return none(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *out) override { return nothing(out); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *out) override { return nothing(out); }
    HRESULT STDMETHODCALLTYPE accSelect(long, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(long *x, long *y, long *w, long *h,
                                          VARIANT child) override {
        if (!x || !y || !w || !h) return E_POINTER;
        if (!isSelf(child)) return E_INVALIDARG;
        // Where the alarm shows: the whole window, for a magnifier to follow.
        RECT r{};
        if (!GetWindowRect(m_window, &r)) return E_FAIL;
        *x = r.left;
        *y = r.top;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long, VARIANT, VARIANT *out) override {
        return nothing(out);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long, long, VARIANT *out) override { return nothing(out); }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }

private:
    // Shared answer for text properties the notice lacks. The out pointer is cleared even for a
    // wrong child, and the result tells "no such property" from "no such child".
    static HRESULT none(const VARIANT &child, BSTR *out) {
        if (out) *out = nullptr;
        return isSelf(child) ? S_FALSE : E_INVALIDARG;
    }

    HWND m_window;
    std::wstring m_name;
};

// WM_GETOBJECT's answer for an object made for the request, which the
// answer now holds; 0 (the standard object) when it cannot be handed over.
LRESULT handOver(IAccessible *object, WPARAM wParam) {
    // On success LresultFromObject holds a reference of its own, so the Release below drops the
    // creator's and the object lives on. On failure that Release is the last one and deletes it.
    const LRESULT answer = LresultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release();
    // A failure comes back as an HRESULT inside the wider LRESULT; the cast to 32 bits brings its
    // sign bit to where FAILED looks.
    return FAILED(static_cast<HRESULT>(answer)) ? 0 : answer;
}

// Identifiers such as OBJID_CLIENT are negative, and a 64-bit lParam may or may not carry the sign
// extension. Comparing the low 32 bits matches both forms.
bool asks(LPARAM lParam, LONG id) { return static_cast<DWORD>(lParam) == static_cast<DWORD>(id); }

// The windows whose messages pass here first: the procedure each had before,
// how it reads and for a field its name. Not comctl32's subclassing: under
// Wine that looks its data up in a window property on every message, a round
// trip to the server, and the labels and the window have messages on every
// tick.
struct Hooked {
    HWND window;
    WNDPROC original;
    Reading reading;
    const wchar_t *fieldName;
};
Hooked hooked[std::size(FieldNames) + std::size(Colons) + std::size(Captioned) + 1];

Hooked &hookOf(HWND window) {
    for (Hooked &h : hooked)
        if (h.window == window) return h;
    // Only the windows hooked below ever reach the procedures that ask.
    return hooked[0];
}

void hook(std::size_t slot, HWND window, WNDPROC proc, Reading reading,
          const wchar_t *fieldName = nullptr) {
    hooked[slot] = {window, nullptr, reading, fieldName};
    hooked[slot].original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

LRESULT passOn(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    Hooked &h = hookOf(window);
    const WNDPROC original = h.original;
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        h = {};
    }
    return CallWindowProcW(original, window, msg, wParam, lParam);
}

// WM_GETOBJECT's answer for a hooked window's client object; 0 when it asks
// for another object, or when the object cannot be made.
LRESULT clientObject(HWND window, WPARAM wParam, LPARAM lParam) {
    if (!asks(lParam, OBJID_CLIENT) || !comReady()) return 0;
    IAccessible *standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void **>(&standard))))
        return 0;
    const Hooked &h = hookOf(window);
    return handOver(new ControlObject(window, standard, h.reading, h.fieldName), wParam);
}

LRESULT CALLBACK controlProc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETOBJECT)
        if (const LRESULT answer = clientObject(control, wParam, lParam)) return answer;
    return passOn(control, msg, wParam, lParam);
}

LRESULT CALLBACK windowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_GETOBJECT)
        if (const LRESULT answer = clientObject(window, wParam, lParam)) return answer;
    if (msg == WM_GETOBJECT && asks(lParam, AlarmNoticeId) && comReady()) {
        if (const LRESULT answer =
                handOver(new AlarmNotice(window, widen(texts::AlarmNotice)), wParam))
            return answer;
    }
    if (msg == WM_GETOBJECT && asks(lParam, AnnouncementId) && comReady()) {
        if (const LRESULT answer = handOver(new AlarmNotice(window, announcement), wParam))
            return answer;
    }
    return passOn(window, msg, wParam, lParam);
}

}  // namespace

void installAccessibility(HWND window) {
    std::size_t slot = 0;
    for (const FieldName &f : FieldNames)
        hook(slot++, GetDlgItem(window, f.id), controlProc, Reading::Field, f.name);
    for (int id : Colons) hook(slot++, GetDlgItem(window, id), controlProc, Reading::Colon);
    for (int id : Captioned) hook(slot++, GetDlgItem(window, id), controlProc, Reading::Captioned);
    hook(slot, window, windowProc, Reading::Window);
}

// The event carries identifiers and no text. A reader that wants the words asks the window for
// AlarmNoticeId, and windowProc then makes the AlarmNotice.
void announceAlarm(HWND window) {
    NotifyWinEvent(EVENT_SYSTEM_ALERT, window, AlarmNoticeId, CHILDID_SELF);
}

void announce(HWND window, std::wstring text) {
    announcement = std::move(text);
    NotifyWinEvent(EVENT_SYSTEM_ALERT, window, AnnouncementId, CHILDID_SELF);
}

// Call it after the label's text has changed: a reader reacts by asking for the value, and
// get_accValue reads the label at that moment. OBJID_CLIENT is the object labelProc answers for.
void fieldChanged(HWND label) {
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, label, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace corvana::win32
