#include "support/win32_test_support.h"

namespace {

MessageBoxWatcher* g_watcher = nullptr;

// The message box's text control has this id on Windows and under Wine; the
// icon control's id differs between the two.
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxIconIds[] = {0x14, 0x440};

UINT IconStyleOf(HWND box)
{
    struct Known {
        LPCSTR id;
        UINT style;
    };
    static const Known known[] = {{IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                                  {IDI_ASTERISK, MB_ICONINFORMATION},
                                  {IDI_HAND, MB_ICONSTOP},
                                  {IDI_QUESTION, MB_ICONQUESTION}};
    for (int id : kBoxIconIds) {
        const HWND control = GetDlgItem(box, id);
        if (!control)
            continue;
        const HICON shown = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
        for (const Known& k : known) {
            if (shown && shown == LoadIconA(nullptr, k.id))
                return k.style;
        }
    }
    return 0;
}

UINT ButtonsOf(HWND box)
{
    const bool yes = GetDlgItem(box, IDYES) != nullptr;
    const bool no = GetDlgItem(box, IDNO) != nullptr;
    const bool cancel = GetDlgItem(box, IDCANCEL) != nullptr;
    if (yes && no)
        return cancel ? MB_YESNOCANCEL : MB_YESNO;
    return cancel ? MB_OKCANCEL : MB_OK;
}

}  // namespace

void PumpMessages(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

MessageBoxWatcher::MessageBoxWatcher()
{
    g_watcher = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    if (hook_)
        UnhookWindowsHookEx(hook_);
    g_watcher = nullptr;
}

LRESULT CALLBACK MessageBoxWatcher::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && g_watcher) {
        const HWND window = reinterpret_cast<HWND>(wParam);
        char className[16] = {};
        GetClassNameA(window, className, sizeof(className));
        if (lstrcmpA(className, "#32770") == 0 && GetDlgItem(window, kBoxTextId))
            g_watcher->Capture(window);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void MessageBoxWatcher::Capture(HWND box)
{
    // A box activates again after it regains the focus: record it once.
    if (GetPropA(box, "MessageBoxWatcher.seen"))
        return;
    SetPropA(box, "MessageBoxWatcher.seen", reinterpret_cast<HANDLE>(1));

    SeenBox seen;
    char buffer[1024] = {};
    GetWindowTextA(box, buffer, sizeof(buffer));
    seen.caption = buffer;
    GetDlgItemTextA(box, kBoxTextId, buffer, sizeof(buffer));
    seen.text = buffer;
    seen.icon = IconStyleOf(box);
    seen.buttons = ButtonsOf(box);
    seen_.push_back(seen);
    if (onShow)
        onShow(seen);

    int answer = IDOK;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.erase(answers_.begin());
    }
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
}
