/*
 * Gives the hot-corner control an IAccessible object that exposes the control as child 0
 * (CHILDID_SELF) and its four corners as simple children 1 to 4. MonitorAccess::Answer creates the
 * object on the first request, after joining a single-threaded apartment, and hands it out through
 * LresultFromObject. MonitorAccess::Release disconnects it and leaves the apartment. Each call
 * re-reads the window, its style, its preceding label and the shared corner menus and rectangles.
 * Check maps a child number to a corner index, and Text turns std::string results into BSTRs.
 */
#include "config/monitor_access.h"

#include "config/label_text.h"
#include "config/monitor_control.h"
#include "framework/loaded_string.h"
#include "resources/zorvik_res.h"

#include <oleacc.h>

#include <new>
#include <optional>
#include <string>

// Compared in QueryInterface and passed to LresultFromObject as the interface this object answers
// to.
const GUID kAccessibleInterface = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

namespace {

constexpr LONG kCornerCount = 4;
constexpr int kTextSize = 100;
constexpr int kLabelSize = 1024;
constexpr char kStaticClass[] = "Static";

// The texts said for the control, from the string table; these where it has none.
constexpr UINT kCornerNameIds[kCornerCount] = {IDS_ACC_TOP_LEFT, IDS_ACC_TOP_RIGHT, IDS_ACC_BOTTOM_RIGHT,
                                               IDS_ACC_BOTTOM_LEFT};
constexpr const char* kCornerNames[kCornerCount] = {"Top-left corner", "Top-right corner", "Bottom-right corner",
                                                    "Bottom-left corner"};
// Indexed by the value CornerValueFromStyle returns; used only when the corner's menu is missing
// or yields no text for that value's item.
constexpr const char* kValueTexts[3] = {"Default", "Now", "Never"};

std::string FrameworkText(UINT id, const char* fallback)
{
    // Loaded from the shared resource module; the fallback is used when the string is absent
    // there.
    const LoadedString<kTextSize> text(MonitorShared().resourceInstance, id);
    return text ? text.Text() : fallback;
}

// The text label just before the control in the dialog's order, as the
// dialog manager finds the label whose mnemonic moves to the control:
// hidden windows are passed over, and the first shown one must be a static
// text.
HWND LabelOf(HWND window)
{
    for (HWND sibling = GetWindow(window, GW_HWNDPREV); sibling; sibling = GetWindow(sibling, GW_HWNDPREV)) {
        if (!(GetWindowLongA(sibling, GWL_STYLE) & WS_VISIBLE))
            continue;
        // One character more than "Static" needs, so a longer class name such as "StaticX..." is
        // truncated to seven characters and still fails the comparison instead of truncating to a
        // false match.
        char className[sizeof kStaticClass + 1] = {};
        GetClassNameA(sibling, className, sizeof className);
        // Only the first visible previous sibling counts: if it is not a static, the control has
        // no label, even when a static lies further back.
        return lstrcmpiA(className, kStaticClass) == 0 ? sibling : nullptr;
    }
    return nullptr;
}

struct Label {
    std::string text;
    bool prefixesMarked = true;
};

std::optional<Label> ReadLabel(HWND window)
{
    const HWND label = LabelOf(window);
    if (!label)
        return std::nullopt;
    char text[kLabelSize] = {};
    if (GetWindowTextA(label, text, kLabelSize) <= 0)
        return std::nullopt;
    // An SS_NOPREFIX label shows "&" literally, so its text must not be stripped of markers or
    // searched for a mnemonic.
    return Label{text, (GetWindowLongA(label, GWL_STYLE) & SS_NOPREFIX) == 0};
}

std::string ControlName(HWND window)
{
    if (const std::optional<Label> label = ReadLabel(window)) {
        std::string name = NameFromLabel(label->text.c_str(), label->prefixesMarked);
        if (!name.empty())
            return name;
    }
    // Reached when there is no label or the label reduces to nothing, e.g. a label of only blanks.
    return FrameworkText(IDS_ACC_CORNERS, "Screen corners");
}

// The corner's action as its menu shows it.
std::string CornerValue(HWND window, int corner)
{
    const int value = CornerValueFromStyle(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), corner);
    char text[kTextSize] = {};
    const HMENU menu = MonitorShared().cornerMenus[corner];
    // The menu item is looked up by command ID for this corner and value, and its "&" markers are
    // removed so the spoken text matches what the menu shows.
    if (menu && GetMenuStringA(menu, CornerMenuId(corner, value), text, kTextSize, MF_BYCOMMAND) > 0)
        return NameFromLabel(text, true);
    return kValueTexts[value];
}

// A text as a BSTR for the client, which frees it.
HRESULT AnswerText(const std::string& text, BSTR* out)
{
    // The length counts the terminator: "Now" gives 4, so the BSTR holds 3 characters and the
    // second conversion writes all 4 wide characters, terminator included.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return E_FAIL;
    BSTR answer = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (!answer)
        return E_OUTOFMEMORY;
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, answer, length);
    *out = answer;
    return S_OK;
}

void SetChild(VARIANT* out, LONG child)
{
    out->vt = VT_I4;
    out->lVal = child;
}

// VT_EMPTY with S_FALSE tells the client there is no such element, rather than reporting an error.
HRESULT Nothing(VARIANT* out)
{
    out->vt = VT_EMPTY;
    return S_FALSE;
}

}  // namespace

// The client area of one control. Children are simple elements 1 to 4, in
// corner order. Every call reads the control as it is now; once the control
// is gone the object only says so.
class MonitorAccessible final : public IAccessible {
public:
    // The window is not owned; it is only read, and it is dropped by Disconnect.
    explicit MonitorAccessible(HWND window) : window_(window) {}
    // After this, Connected is false and every method that checks it answers CO_E_OBJNOTCONNECTED.
    void Disconnect() { window_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) ||
            IsEqualIID(id, kAccessibleInterface)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count starts at 1 for MonitorAccess's own reference, so the object is deleted only
        // after that one and every client reference are released.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: no type information; clients call IAccessible's methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        if (!Connected())
            return CO_E_OBJNOTCONNECTED;
        // The parent is the standard window object of the same window, which also reports the
        // control's siblings.
        return AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        if (!Connected())
            return CO_E_OBJNOTCONNECTED;
        *count = kCornerCount;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        // The corners are simple elements, reached through their numbers.
        return corner < 0 ? E_INVALIDARG : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return Text(child, name, [&](int corner) {
            return corner < 0 ? ControlName(window_) : FrameworkText(kCornerNameIds[corner], kCornerNames[corner]);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return Text(child, value, [&](int corner) { return corner < 0 ? std::string() : CornerValue(window_, corner); },
                    DISP_E_MEMBERNOTFOUND);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        return NoText(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!role)
            return E_POINTER;
        role->vt = VT_EMPTY;
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        // The control is a grouping of its corners; each corner is a menu button because its
        // action opens a popup menu.
        SetChild(role, corner < 0 ? ROLE_SYSTEM_GROUPING : ROLE_SYSTEM_BUTTONMENU);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        if (!state)
            return E_POINTER;
        state->vt = VT_EMPTY;
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        LONG bits = STATE_SYSTEM_FOCUSABLE;
        if (!IsWindowVisible(window_))
            bits |= STATE_SYSTEM_INVISIBLE;
        const bool focused = GetFocus() == window_;
        const bool available = MonitorCornersAvailable(window_);
        // Focus goes on the current corner when corners are available, and on the control itself
        // only when they are not; exactly one element is reported focused.
        if (corner < 0) {
            if (!IsWindowEnabled(window_))
                bits |= STATE_SYSTEM_UNAVAILABLE;
            if (focused && !available)
                bits |= STATE_SYSTEM_FOCUSED;
        } else {
            bits |= STATE_SYSTEM_HASPOPUP;
            if (!available)
                bits |= STATE_SYSTEM_UNAVAILABLE;
            else if (focused && MonitorCurrentCorner(window_) == corner)
                bits |= STATE_SYSTEM_FOCUSED;
        }
        SetChild(state, bits);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return NoText(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        if (!file || !topic)
            return E_POINTER;
        *file = nullptr;
        *topic = 0;
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        // The label's mnemonic moves the focus to the control.
        return Text(child, shortcut, [&](int corner) {
            if (corner >= 0)
                return std::string();
            const std::optional<Label> label = ReadLabel(window_);
            // E.g. a label "Hot &corners" gives "Alt+C"; an SS_NOPREFIX label gives none, and
            // corners never have one.
            const char key = label && label->prefixesMarked ? MnemonicOfLabel(label->text.c_str()) : 0;
            return key ? std::string("Alt+") + key : std::string();
        });
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override
    {
        if (!focus)
            return E_POINTER;
        focus->vt = VT_EMPTY;
        if (!Connected())
            return CO_E_OBJNOTCONNECTED;
        if (GetFocus() != window_)
            return Nothing(focus);
        // Child numbers are corner + 1, so corner 0 is reported as child 1; CHILDID_SELF is 0.
        SetChild(focus, MonitorCornersAvailable(window_) ? MonitorCurrentCorner(window_) + 1 : CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        if (!selection)
            return E_POINTER;
        selection->vt = VT_EMPTY;
        if (!Connected())
            return CO_E_OBJNOTCONNECTED;
        return Nothing(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return Text(child, action, [&](int corner) {
            return corner >= 0 && MonitorCornersAvailable(window_) ? FrameworkText(IDS_ACC_OPEN_MENU, "Open menu")
                                                                     : std::string();
        });
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        // Only taking focus is supported; selection flags have no meaning for this control.
        if (flags != SELFLAG_TAKEFOCUS)
            return E_INVALIDARG;
        if (!IsWindowEnabled(window_) || (corner >= 0 && !MonitorCornersAvailable(window_)))
            return S_FALSE;
        // Selecting the control itself focuses the corner that is current, keeping the control's
        // focus always on some corner.
        FocusCorner(window_, corner < 0 ? MonitorCurrentCorner(window_) : corner);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        RECT area{};
        if (corner < 0)
            GetClientRect(window_, &area);
        else
            area = MonitorShared().cornerRects[corner];
        // Client coordinates to screen coordinates; the corner rectangles are taken as the
        // control's client coordinates, the same as GetClientRect gives.
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&area), 2);
        *left = area.left;
        *top = area.top;
        *width = area.right - area.left;
        *height = area.bottom - area.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        if (!end)
            return E_POINTER;
        end->vt = VT_EMPTY;
        int corner = 0;
        if (const HRESULT checked = Check(start, corner); FAILED(checked))
            return checked;
        if (corner < 0) {
            // Into the control; its siblings are its window's to tell.
            if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
                SetChild(end, direction == NAVDIR_FIRSTCHILD ? 1 : kCornerCount);
                return S_OK;
            }
            return Nothing(end);
        }
        int next = corner;
        switch (direction) {
        case NAVDIR_NEXT: next = corner + 1; break;
        case NAVDIR_PREVIOUS: next = corner - 1; break;
        case NAVDIR_LEFT: next = CornerAfterKey(corner, MonitorKey::Left); break;
        case NAVDIR_RIGHT: next = CornerAfterKey(corner, MonitorKey::Right); break;
        case NAVDIR_UP: next = CornerAfterKey(corner, MonitorKey::Up); break;
        case NAVDIR_DOWN: next = CornerAfterKey(corner, MonitorKey::Down); break;
        default: return E_INVALIDARG;
        }
        // Out-of-range steps end with nothing, e.g. NAVDIR_NEXT from corner 3 gives 4. So does a
        // key move that CornerAfterKey leaves on the same corner.
        if (next == corner || next < 0 || next >= kCornerCount)
            return Nothing(end);
        SetChild(end, next + 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* found) override
    {
        if (!found)
            return E_POINTER;
        found->vt = VT_EMPTY;
        if (!Connected())
            return CO_E_OBJNOTCONNECTED;
        POINT point{x, y};
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (!PtInRect(&client, point))
            return Nothing(found);
        // With corners unavailable the corner is -1, so a point inside the client area reports
        // child 0, the control itself.
        const int corner = MonitorCornersAvailable(window_) ? CornerAtPoint(MonitorShared().cornerRects, point) : -1;
        SetChild(found, corner + 1);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        if (corner < 0 || !MonitorCornersAvailable(window_))
            return DISP_E_MEMBERNOTFOUND;
        // The menu is modal: it opens once this call has returned to the client.
        RequestCornerMenu(window_, corner);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~MonitorAccessible() = default;

    bool Connected() const { return window_ && IsWindow(window_); }

    // The corner a child number names (-1 for the control itself), once the
    // control is known to be there.
    HRESULT Check(const VARIANT& child, int& corner) const
    {
        if (!Connected())
            return CO_E_OBJNOTCONNECTED;
        // Valid children are CHILDID_SELF (0) through 4. Corner is the child number minus one, so
        // child 2 is corner 1 and the control is -1.
        if (child.vt != VT_I4 || child.lVal < CHILDID_SELF || child.lVal > kCornerCount)
            return E_INVALIDARG;
        corner = static_cast<int>(child.lVal) - 1;
        return S_OK;
    }

    // A text property: `make` gives the text for a corner (or -1); an empty
    // one means the element has none, which `none` says.
    template <typename Make>
    HRESULT Text(const VARIANT& child, BSTR* out, Make make, HRESULT none = S_FALSE)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        int corner = 0;
        if (const HRESULT checked = Check(child, corner); FAILED(checked))
            return checked;
        std::string text;
        // Building the strings may throw std::bad_alloc; an exception must not cross the COM
        // boundary, so it becomes E_OUTOFMEMORY.
        try {
            text = make(corner);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        // An empty text means the element has no such property: S_FALSE by default,
        // DISP_E_MEMBERNOTFOUND for the value.
        return text.empty() ? none : AnswerText(text, out);
    }
    HRESULT NoText(const VARIANT& child, BSTR* out)
    {
        return Text(child, out, [](int) { return std::string(); });
    }

    LONG references_ = 1;
    HWND window_;
};

LRESULT MonitorAccess::Answer(HWND window, WPARAM wParam)
{
    // The object is created once and reused for every later request until Release.
    if (!object_) {
        // The object lives in this thread's single-threaded apartment, so
        // that every call reaches it on the control's own thread. A thread
        // in the multithreaded apartment gets the standard object instead.
        if (!inApartment_) {
            if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
                return 0;
            // Remembered so that Release calls CoUninitialize exactly once for this successful
            // CoInitializeEx, which also covers S_FALSE when the apartment already existed.
            inApartment_ = true;
        }
        // Allocation failure returns 0 rather than throwing out of the window procedure.
        object_ = new (std::nothrow) MonitorAccessible(window);
        if (!object_)
            return 0;
    }
    // LresultFromObject takes its own reference for the client, so object_ keeps the creation
    // reference.
    const LRESULT answer = LresultFromObject(kAccessibleInterface, wParam, static_cast<IAccessible*>(object_));
    // A failure comes back as a negative HRESULT.
    return answer > 0 ? answer : 0;
}

void MonitorAccess::Release()
{
    if (object_) {
        // Disconnected first so that any call still arriving answers CO_E_OBJNOTCONNECTED instead
        // of using a destroyed window. CoDisconnectObject then drops the stubs' references, and
        // the final Release drops the creation reference.
        object_->Disconnect();
        CoDisconnectObject(static_cast<IAccessible*>(object_), 0);
        object_->Release();
        object_ = nullptr;
    }
    if (inApartment_) {
        CoUninitialize();
        inApartment_ = false;
    }
}
