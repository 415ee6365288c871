/*
 * Keeps one notification-area icon for the agent's window, in an active and a paused look, and
 * shows its popup menu. The constructor loads the small application icon and derives the paused
 * one from it by greying its colour pixels over the same mask. Show adds the icon or changes it in
 * place, Readd adds it again with the last look shown, and Hide removes it. ChooseFromMenu builds
 * the menu from TrayMenu and returns the command picked, and ShownIconSum folds the shown icon's
 * pixels into one number.
 */
#include "corners/tray.h"

#include "corners/agent_protocol.h"

#include <shellapi.h>

#include <vector>

namespace corners {

namespace {

using OwnedMenu = Owned<HMENU, DestroyMenu>;

// One id for add, modify and delete, so all three address the same icon of `window_`.
constexpr UINT kTrayIconId = 1;
constexpr int kAppIcon = 1;

// The header of a 32-bit top-down picture of the given size.
BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    header.bmiHeader.biWidth = width;
    header.bmiHeader.biHeight = -height;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    return header;
}

// A 32-bit top-down copy of a bitmap's pixels, blue, green, red, alpha.
std::vector<std::uint32_t> Pixels(HBITMAP bitmap, int& width, int& height)
{
    BITMAP info{};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return {};
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO header = TopDown32(width, height);
    // Counted in size_t so that width times height is not first formed in int; the negative height
    // in the header makes GetDIBits write the rows top-down.
    std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A short read answers empty, which every caller takes as failure.
    return lines == height ? pixels : std::vector<std::uint32_t>();
}

// Grey at half the brightness, alpha kept: plainly the same picture, plainly asleep.
std::uint32_t Asleep(std::uint32_t pixel)
{
    const std::uint32_t blue = pixel & 0xFF, green = (pixel >> 8) & 0xFF, red = (pixel >> 16) & 0xFF;
    // The weights add up to 100, so dividing by 200 gives half the brightness before 32 is added:
    // white gives 25500 / 200 + 32 = 159, black gives 32, and every result fits in a byte.
    const std::uint32_t grey = (red * 30 + green * 59 + blue * 11) / 200 + 32;
    return (pixel & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
}

// The paused icon, drawn from the active one: its picture in grey, its mask kept.
HICON DrawPausedIcon(HICON active)
{
    ICONINFO info{};
    if (!active || !GetIconInfo(active, &info))
        return nullptr;
    // GetIconInfo hands back bitmaps that the caller must delete; owning them frees both on each
    // return path below.
    const OwnedBitmap colour(info.hbmColor);
    const OwnedBitmap mask(info.hbmMask);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels = Pixels(colour.Get(), width, height);
    if (pixels.empty())
        return nullptr;
    for (std::uint32_t& pixel : pixels)
        pixel = Asleep(pixel);
    BITMAPINFO header = TopDown32(width, height);
    void* bits = nullptr;
    const OwnedBitmap grey(CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!grey || !bits)
        return nullptr;
    CopyMemory(bits, pixels.data(), pixels.size() * sizeof pixels[0]);
    ICONINFO made{};
    made.fIcon = TRUE;
    made.hbmColor = grey.Get();
    made.hbmMask = mask.Get();
    return CreateIconIndirect(&made);  // copies both bitmaps
}

}  // namespace

Tray::Tray(HWND window, HINSTANCE instance, UINT callbackMessage)
    : window_(window), callbackMessage_(callbackMessage)
{
    active_.Reset(static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kAppIcon), IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
    // May stay empty when drawing fails; Show and ShownIconSum then use the active icon for the
    // paused state too.
    paused_.Reset(DrawPausedIcon(active_.Get()));
}

void Tray::Show(bool paused)
{
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_;
    icon.uID = kTrayIconId;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    icon.uCallbackMessage = callbackMessage_;
    icon.hIcon = paused && paused_ ? paused_.Get() : active_.Get();
    lstrcpynA(icon.szTip, paused ? "Hot corners (paused)" : "Hot corners", sizeof icon.szTip);
    // Noted first: the shell's answer may take a while, and what this thread
    // is asked meanwhile is answered from here.
    shownPaused_ = paused;
    // If NIM_ADD fails, `shown_` stays false, so the next Show tries to add again rather than
    // modify an icon that is not there.
    if (Shell_NotifyIconA(shown_ ? NIM_MODIFY : NIM_ADD, &icon))
        shown_ = true;
}

void Tray::Readd()
{
    // Forgetting `shown_` makes Show send NIM_ADD again, with the paused state last shown.
    shown_ = false;
    Show(shownPaused_);
}

void Tray::Hide()
{
    if (!shown_)
        return;
    NOTIFYICONDATAA icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_;
    icon.uID = kTrayIconId;
    Shell_NotifyIconA(NIM_DELETE, &icon);
    shown_ = false;
}

WORD Tray::ChooseFromMenu(const MenuState& state)
{
    const OwnedMenu menu(CreatePopupMenu());
    if (!menu)
        return 0;
    for (const MenuItem& item : TrayMenu(state)) {
        // A command of 0 stands for a separator.
        if (item.command == 0)
            AppendMenuA(menu.Get(), MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuA(menu.Get(), MF_STRING | (item.greyed ? MF_GRAYED : 0), item.command, item.text.c_str());
    }
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its owner is in front.
    SetForegroundWindow(window_);
    // TPM_RETURNCMD makes the chosen command the return value (0 when the menu is dismissed), and
    // TPM_NONOTIFY sends no menu messages to the window.
    const WORD chosen = static_cast<WORD>(TrackPopupMenu(menu.Get(), TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
                                                         at.x, at.y, 0, window_, nullptr));
    // Forces a switch to the window's thread so that the menu opens and stays open properly the
    // next time.
    PostMessageA(window_, WM_NULL, 0, 0);
    return chosen;
}

std::uint32_t Tray::ShownIconSum() const
{
    ICONINFO info{};
    const HICON icon = shownPaused_ && paused_ ? paused_.Get() : active_.Get();
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    const OwnedBitmap colour(info.hbmColor);
    const OwnedBitmap mask(info.hbmMask);
    int width = 0, height = 0;
    std::uint32_t sum = 0;
    for (std::uint32_t pixel : Pixels(colour.Get(), width, height))
        sum = sum * 31 + pixel;
    return sum;
}

}  // namespace corners
