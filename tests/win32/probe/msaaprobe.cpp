// SPDX-License-Identifier: MIT
#include "msaaprobe.h"

#include <windows.h>
// After windows.h.
#include <oleacc.h>

#include <iterator>
#include <mutex>
#include <vector>

#include "controlids.h"
#include "probejson.h"

namespace corvana::probe {
namespace {

using win32::MainFormClass;
using win32::MainFormTitle;

// Answers each text request with one line of JSON built from what the accessibility interfaces and
// the window manager report about the main form. The tree request goes from the window's client
// object to its children and sends each through describe. The listen request starts one thread
// that hooks two kinds of event and pumps messages; its callback appends finished lines to two
// lists behind a mutex, and the later requests take a list and leave it empty. Events are
// therefore collected only once listening has begun. State bits without an entry in the table here
// are left out of the answer.
constexpr struct {
    DWORD bit;
    const char *name;
} StateNames[] = {
    {STATE_SYSTEM_UNAVAILABLE, "unavailable"}, {STATE_SYSTEM_FOCUSED, "focused"},
    {STATE_SYSTEM_PRESSED, "pressed"},         {STATE_SYSTEM_CHECKED, "checked"},
    {STATE_SYSTEM_READONLY, "readonly"},       {STATE_SYSTEM_DEFAULT, "default"},
    {STATE_SYSTEM_INVISIBLE, "invisible"},     {STATE_SYSTEM_OFFSCREEN, "offscreen"},
    {STATE_SYSTEM_FOCUSABLE, "focusable"},     {STATE_SYSTEM_LINKED, "linked"},
    {STATE_SYSTEM_ALERT_HIGH, "alert_high"},   {STATE_SYSTEM_ALERT_MEDIUM, "alert_medium"},
    {STATE_SYSTEM_ALERT_LOW, "alert_low"},
};

// COM for this thread, the first time it is needed: unmarshalling the
// timer's objects needs it.
void initCom() {
    // The initialiser runs once for each thread, when control first gets here. The listening
    // thread and the requesting thread so each enter an apartment of their own, and repeated
    // requests do not initialise again.
    thread_local const bool done = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    (void)done;
}

// Takes ownership of value and frees it whatever hr says. Only S_OK counts as an answer: S_FALSE,
// which an object gives for a property it lacks, becomes null, while a string that is present but
// empty becomes "".
std::string text(HRESULT hr, BSTR value) {
    std::string out = hr == S_OK && value ? quoted(std::wstring(value, SysStringLen(value)))
                                          : std::string("null");
    SysFreeString(value);
    return out;
}

// The accessibility calls take the child as a VARIANT holding a number, where CHILDID_SELF means
// the object itself. A VT_I4 owns nothing, so callers need not clear it.
VARIANT childVariant(long child) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = child;
    return v;
}

// The length returned leaves out the terminator and is 0 on failure, so a role without a text
// comes out as an empty string.
std::string roleText(long role) {
    wchar_t buffer[128];
    const UINT length = GetRoleTextW(static_cast<DWORD>(role), buffer, std::size(buffer));
    return quoted(std::wstring(buffer, length));
}

// What a screen reader reads of one object: role, name, value, description,
// states, and where it is on screen (what a magnifier follows), or null.
std::string describe(IAccessible *acc, long child) {
    if (!acc) return "null";
    const VARIANT self = childVariant(child);
    BSTR b = nullptr;
    HRESULT hr = acc->get_accName(self, &b);
    std::string out = "{\"name\":" + text(hr, b);
    // text has just freed the last string. Without the reset, a getter that fails without writing
    // b would leave the old pointer there to be freed a second time.
    b = nullptr;
    hr = acc->get_accValue(self, &b);
    out += ",\"value\":" + text(hr, b);
    b = nullptr;
    hr = acc->get_accDescription(self, &b);
    out += ",\"description\":" + text(hr, b);

    VARIANT v;
    VariantInit(&v);
    long role = -1;
    // A role may also come as a string. That leaves role at -1, and VariantClear below frees the
    // string.
    if (acc->get_accRole(self, &v) == S_OK && v.vt == VT_I4) role = v.lVal;
    VariantClear(&v);
    out += ",\"role_id\":" + std::to_string(role) + ",\"role\":" + roleText(role);

    // The last two numbers are width and height, not the right and bottom edges.
    long x = 0, y = 0, w = 0, h = 0;
    if (acc->accLocation(&x, &y, &w, &h, self) == S_OK)
        out += ",\"location\":[" + std::to_string(x) + ',' + std::to_string(y) + ',' +
               std::to_string(w) + ',' + std::to_string(h) + ']';
    else
        out += ",\"location\":null";

    long state = 0;
    // v can be used again because VariantClear left it empty. A failed call keeps state at 0,
    // which reads as an empty list of states.
    if (acc->get_accState(self, &v) == S_OK && v.vt == VT_I4) state = v.lVal;
    VariantClear(&v);
    out += ",\"states\":[";
    bool first = true;
    for (const auto &s : StateNames) {
        // Names follow the order of the table, not of the bits: a state of 0x100004 (focusable and
        // focused) gives "focused","focusable".
        if (!(static_cast<DWORD>(state) & s.bit)) continue;
        if (!first) out += ',';
        out += std::string("\"") + s.name + "\"";
        first = false;
    }
    return out + "]}";
}

// The caller owns the reference returned and must release it; null stands for failure. The OBJID
// constants are negative as LONG, hence the cast to the DWORD the call takes.
IAccessible *objectOf(HWND window, LONG id) {
    IAccessible *acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(id), __uuidof(IAccessible),
                                          reinterpret_cast<void **>(&acc))))
        return nullptr;
    return acc;
}

std::string describeWindowObject(HWND window, LONG id) {
    IAccessible *acc = objectOf(window, id);
    // A null object is passed on as it is: describe turns it into the JSON null, so only the
    // release needs a check.
    std::string out = describe(acc, CHILDID_SELF);
    if (acc) acc->Release();
    return out;
}

// One child as AccessibleChildren gives it: an object of its own (a child
// window's, with the client object inside it that a screen reader reads) or
// an element of its parent.
std::string describeChild(IAccessible *parent, VARIANT &child) {
    // A numbered element has no object of its own, so its parent is asked about it by that number.
    if (child.vt == VT_I4) return "{\"element\":" + describe(parent, child.lVal) + "}";
    if (child.vt != VT_DISPATCH || !child.pdispVal) return "{}";
    IAccessible *acc = nullptr;
    // This adds a reference, released below. The one inside child stays with readTree, which
    // clears the VARIANT.
    if (FAILED(
            child.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void **>(&acc))))
        return "{}";
    HWND window = nullptr;
    // If no window is found, window stays null: the control name is then empty and the "client"
    // part is left out.
    WindowFromAccessibleObject(acc, &window);
    const wchar_t *name = window ? win32::controlName(GetDlgCtrlID(window)) : nullptr;
    std::string out =
        "{\"control\":" + quoted(name ? name : L"") + ",\"object\":" + describe(acc, CHILDID_SELF);
    acc->Release();
    if (window) out += ",\"client\":" + describeWindowObject(window, OBJID_CLIENT);
    return out + "}";
}

// Gives three shapes of answer: no main window, a window whose client object could not be had, or
// the whole tree. COM must be ready on this thread before the first object is fetched.
std::string readTree() {
    initCom();
    HWND main = FindWindowW(MainFormClass, MainFormTitle);
    if (!main) return "{\"found\":false}";
    IAccessible *root = nullptr;
    const HRESULT hr =
        AccessibleObjectFromWindow(main, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void **>(&root));
    // The HRESULT is printed as an unsigned decimal, so 0x80070005 appears as 2147942405.
    if (FAILED(hr) || !root)
        return "{\"found\":true,\"client\":null,\"error\":" +
               std::to_string(static_cast<unsigned long>(hr)) + "}";
    std::string out = "{\"found\":true,\"window\":" + describeWindowObject(main, OBJID_WINDOW) +
                      ",\"client\":" + describe(root, CHILDID_SELF) + ",\"children\":[";
    long count = 0;
    root->get_accChildCount(&count);
    // A failed count stays 0, and a negative one is treated as 0, so the size never wraps round to
    // a huge value.
    std::vector<VARIANT> children(static_cast<std::size_t>(count > 0 ? count : 0));
    long got = 0;
    // Fewer children may be delivered than were counted. The loop runs to got, not count, so that
    // unfilled entries are not described.
    if (count > 0) AccessibleChildren(root, 0, count, children.data(), &got);
    for (long i = 0; i < got; ++i) {
        if (i) out += ',';
        out += describeChild(root, children[static_cast<std::size_t>(i)]);
        // Releases the reference that AccessibleChildren handed over with the child.
        VariantClear(&children[static_cast<std::size_t>(i)]);
    }
    root->Release();
    return out + "]}";
}

std::string presence() {
    HWND main = FindWindowW(MainFormClass, MainFormTitle);
    if (!main) return "{\"found\":false}";
    // Windows can have no foreground window for a moment, as while activation passes from one to
    // another; that is reported as null.
    HWND fg = GetForegroundWindow();
    return std::string("{\"found\":true,\"iconic\":") + boolean(IsIconic(main)) +
           ",\"visible\":" + boolean(IsWindowVisible(main)) +
           ",\"foreground_is_main\":" + boolean(fg == main) +
           ",\"foreground\":" + (fg ? quoted(classOf(fg)) : std::string("null")) + "}";
}

// The alerts and the value changes heard, kept by the listening thread until
// "heard" and "changed" take them.
std::mutex heardLock;
// Both lists are touched only under heardLock, because onEvent fills them on the listening thread
// while requests empty them from another.
std::vector<std::string> heardAlerts;
std::vector<std::string> heardChanges;

// Runs on the listening thread while it fetches messages. The object is asked for at once, and if
// it can no longer be reached the line is still kept, with "object" null.
void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD) {
    IAccessible *acc = nullptr;
    VARIANT element;
    VariantInit(&element);
    std::string named = "null";
    if (SUCCEEDED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                            static_cast<DWORD>(child), &acc, &element)) &&
        acc) {
        // The event may concern an element inside the object. The VARIANT then holds its number;
        // otherwise the object describes itself.
        named = describe(acc, element.vt == VT_I4 ? element.lVal : CHILDID_SELF);
        acc->Release();
    }
    VariantClear(&element);
    const std::string line = "{\"event\":" + std::to_string(event) +
                             ",\"window_class\":" + quoted(window ? classOf(window) : L"") +
                             ",\"window_text\":" + quoted(window ? textOf(window) : L"") +
                             ",\"object_id\":" + std::to_string(object) +
                             ",\"child_id\":" + std::to_string(child) + ",\"object\":" + named +
                             "}";
    // Locked only now, with the line complete, so that slow calls into the other process do not
    // hold up a request for the lists.
    std::lock_guard<std::mutex> hold(heardLock);
    (event == EVENT_OBJECT_VALUECHANGE ? heardChanges : heardAlerts).push_back(line);
}

// Passes the outcome of hooking from the new thread to the one that started it: hooked is written
// first, then ready is signalled.
struct Listening {
    HANDLE ready;
    bool hooked;
};

// Out-of-context events come to the thread that hooked them, as messages.
DWORD WINAPI listen(void *data) {
    auto &listening = *static_cast<Listening *>(data);
    initCom();
    // Each hook covers a single event. One hook spanning both would also deliver every event
    // numbered between them.
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, onEvent, 0, 0,
                        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    const HWINEVENTHOOK changes =
        SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, onEvent, 0, 0,
                        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    listening.hooked = hook != nullptr && changes != nullptr;
    // Signalled on failure too, so that startListening does not sit out its whole wait.
    SetEvent(listening.ready);
    if (!hook) return 1;
    // The hooks last as long as this thread, so the loop keeps them alive. GetMessageW returns -1
    // on error, which the comparison with 0 also takes as the end.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

std::string startListening() {
    // Static because the thread keeps a pointer to it and may still use it after this function has
    // returned.
    static Listening listening{CreateEventW(nullptr, TRUE, FALSE, nullptr), false};
    // The initialiser runs once, so a second "listen" starts no second thread and hears nothing
    // twice; it only reports the outcome again.
    static const bool started = [] {
        HANDLE thread = CreateThread(nullptr, 0, listen, &listening, 0, nullptr);
        if (!thread) return false;
        // Closing the handle does not end the thread.
        CloseHandle(thread);
        WaitForSingleObject(listening.ready, 10000);
        return true;
    }();
    return std::string("{\"listening\":") + boolean(started && listening.hooked) + "}";
}

// {"alerts":[...]} or {"changes":[...]}: what was heard of one kind since last asked.
std::string heard(std::vector<std::string> &kind, const char *name) {
    std::vector<std::string> taken;
    {
        std::lock_guard<std::mutex> hold(heardLock);
        // The swap empties the shared list in one step. The JSON is then built without the lock,
        // and events that arrive meanwhile wait for the next request.
        taken.swap(kind);
    }
    std::string out = std::string("{\"") + name + "\":[";
    for (std::size_t i = 0; i < taken.size(); ++i) out += (i ? "," : "") + taken[i];
    return out + "]}";
}

}  // namespace

std::string accessibilityAnswer(const std::string &request) {
    if (request == "msaa") return readTree();
    if (request == "presence") return presence();
    if (request == "listen") return startListening();
    if (request == "heard") return heard(heardAlerts, "alerts");
    if (request == "changed") return heard(heardChanges, "changes");
    return {};
}

}  // namespace corvana::probe
