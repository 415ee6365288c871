/*
 * Works out a window's dots per inch and the system's measures at that density. It uses the
 * per-DPI user32 functions when this system exports them, and the older system-wide calls when it
 * does not. Calls() looks the four functions up once, on first use. Each public function checks
 * its own pointer before calling it, so each one falls back on its own.
 */
#include "host/dpi_measures.h"

namespace {

// The per-window calls (Windows 10, 1607 and later), looked up once.
struct DpiCalls {
    // A pointer stays null when user32 lacks that export, and a null pointer is how every function
    // below chooses its fallback.
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
    int(WINAPI* metricForDpi)(int, UINT) = nullptr;
    BOOL(WINAPI* parametersForDpi)(UINT, UINT, PVOID, UINT, UINT) = nullptr;
    BOOL(WINAPI* adjustForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
};

template <typename Fn>
void LookUp(HMODULE module, const char* name, Fn& function)
{
    // GetProcAddress returns a generic function pointer, which is passed through void* before
    // being cast to the exact signature. A name that is not exported yields null.
    function = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const DpiCalls& Calls()
{
    // This is a function-local static, so the lookups run on the first call only and every later
    // call shares them.
    static const DpiCalls calls = [] {
        DpiCalls found;
        // user32 is linked: it is there, and this takes no reference.
        if (const HMODULE user = GetModuleHandleA("user32.dll")) {
            LookUp(user, "GetDpiForWindow", found.dpiForWindow);
            LookUp(user, "GetSystemMetricsForDpi", found.metricForDpi);
            LookUp(user, "SystemParametersInfoForDpi", found.parametersForDpi);
            LookUp(user, "AdjustWindowRectExForDpi", found.adjustForDpi);
        }
        return found;
    }();
    return calls;
}

UINT SystemDpi()
{
    // Used when the window gives no answer. It reads the screen's vertical density and falls back
    // to 96 when no screen DC can be had or the reported value is not positive.
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

UINT DpiOf(HWND window)
{
    // GetDpiForWindow answers 0 for a handle it cannot use. That case, a null window and a missing
    // export all end in the system-wide value.
    if (Calls().dpiForWindow && window) {
        if (const UINT dpi = Calls().dpiForWindow(window))
            return dpi;
    }
    return SystemDpi();
}

int MetricAt(int index, UINT dpi)
{
    return Calls().metricForDpi ? Calls().metricForDpi(index, dpi) : GetSystemMetrics(index);
}

bool MessageFontAt(UINT dpi, LOGFONTA& font)
{
    // The wide form: the per-DPI call has no other.
    NONCLIENTMETRICSW wide = {};
    wide.cbSize = sizeof wide;
    if (Calls().parametersForDpi &&
        Calls().parametersForDpi(SPI_GETNONCLIENTMETRICS, sizeof wide, &wide, 0, dpi)) {
        // The wide LOGFONT is copied field by field. Then its face name is converted through the
        // ANSI code page, and a name that cannot be converted makes the whole answer false.
        const LOGFONTW& from = wide.lfMessageFont;
        font = {};
        font.lfHeight = from.lfHeight;
        font.lfWidth = from.lfWidth;
        font.lfEscapement = from.lfEscapement;
        font.lfOrientation = from.lfOrientation;
        font.lfWeight = from.lfWeight;
        font.lfItalic = from.lfItalic;
        font.lfUnderline = from.lfUnderline;
        font.lfStrikeOut = from.lfStrikeOut;
        font.lfCharSet = from.lfCharSet;
        font.lfOutPrecision = from.lfOutPrecision;
        font.lfClipPrecision = from.lfClipPrecision;
        font.lfQuality = from.lfQuality;
        font.lfPitchAndFamily = from.lfPitchAndFamily;
        return WideCharToMultiByte(CP_ACP, 0, from.lfFaceName, -1, font.lfFaceName, LF_FACESIZE, nullptr,
                                   nullptr) > 0;
    }
    // The narrow call takes no dpi, so on this path `dpi` is ignored and the font comes at the
    // system's own scale.
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return false;
    font = metrics.lfMessageFont;
    return true;
}

void FrameAround(RECT& client, DWORD style, DWORD exStyle, UINT dpi)
{
    // FALSE means the window has no menu bar. If the per-DPI call is missing or fails, the
    // system-wide call frames the rectangle at the system's density instead.
    if (Calls().adjustForDpi && Calls().adjustForDpi(&client, style, FALSE, exStyle, dpi))
        return;
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
}
