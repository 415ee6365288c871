// The monitor control's description for dialog editors, handed out through
// the platform's custom-control protocol by the library build.
#include "config/monitor_control.h"
#include "framework/framework_state.h"
#include "framework/zorvik.h"

#include <cstring>

namespace {

// The named styles in the order dialog editors list them. Module-level: the
// editor keeps the pointer after the call.
CCSTYLEFLAGA g_styleFlags[] = {
    {MS_NOTHING, MS_TYPEMASK, const_cast<LPSTR>("MS_NOTHING")},
    {MS_PREVIEW, MS_TYPEMASK, const_cast<LPSTR>("MS_PREVIEW")},
    {MS_CORNERS, MS_TYPEMASK, const_cast<LPSTR>("MS_CORNERS")},
    {MS_CTOPLEFTDEF, 0x030, const_cast<LPSTR>("MS_CTOPLEFTDEF")},
    {MS_CTOPLEFTNOW, MS_CTOPLEFTNOW, const_cast<LPSTR>("MS_CTOPLEFTNOW")},
    {MS_CTOPLEFTNEV, MS_CTOPLEFTNEV, const_cast<LPSTR>("MS_CTOPLEFTNEV")},
    {MS_CTOPRIGHTDEF, 0x0C0, const_cast<LPSTR>("MS_CTOPRIGHTDEF")},
    {MS_CTOPRIGHTNOW, MS_CTOPRIGHTNOW, const_cast<LPSTR>("MS_CTOPRIGHTNOW")},
    {MS_CTOPRIGHTNEV, MS_CTOPRIGHTNEV, const_cast<LPSTR>("MS_CTOPRIGHTNEV")},
    {MS_CBOTRIGHTDEF, 0x300, const_cast<LPSTR>("MS_CBOTRIGHTDEF")},
    {MS_CBOTRIGHTNOW, MS_CBOTRIGHTNOW, const_cast<LPSTR>("MS_CBOTRIGHTNOW")},
    {MS_CBOTRIGHTNEV, MS_CBOTRIGHTNEV, const_cast<LPSTR>("MS_CBOTRIGHTNEV")},
    {MS_CBOTLEFTDEF, 0xC00, const_cast<LPSTR>("MS_CBOTLEFTDEF")},
    {MS_CBOTLEFTNOW, MS_CBOTLEFTNOW, const_cast<LPSTR>("MS_CBOTLEFTNOW")},
    {MS_CBOTLEFTNEV, MS_CBOTLEFTNEV, const_cast<LPSTR>("MS_CBOTLEFTNEV")},
};

constexpr DWORD kDefaultStyle = WS_CHILD | WS_VISIBLE | MS_PREVIEW;
constexpr DWORD kControlTypeMask = MS_TYPEMASK | MS_CORNERSMASK;

}  // namespace

BOOL CALLBACK MonitorStyleCallback(HWND parent, LPCCSTYLEA)
{
    MessageBoxA(parent, "Function for changing style", "Custom control", MB_OK);
    return TRUE;
}

INT CALLBACK MonitorSizeToText(DWORD, DWORD, HFONT, LPSTR)
{
    EnsureStarted();
    return MonitorShared().monitorWidth;
}

extern "C" UINT WINAPI MonitorControlInfo(LPCCINFOA info)
{
    if (!info)
        return 1;
    // Linked into a program rather than started as a library, the picture's
    // size is known only once the framework runs.
    EnsureStarted();
    const MonitorResources& monitor = MonitorShared();
    *info = {};
    std::strcpy(info->szClass, kMonitorClassName);
    info->flOptions = CCF_NOTEXT;
    std::strcpy(info->szDesc, "Monitor");
    info->cxDefault = static_cast<UINT>(monitor.monitorWidth);
    info->cyDefault = static_cast<UINT>(monitor.monitorHeight);
    info->flStyleDefault = kDefaultStyle;
    info->flExtStyleDefault = 0;
    info->flCtrlTypeMask = kControlTypeMask;
    info->cStyleFlags = static_cast<INT>(sizeof g_styleFlags / sizeof g_styleFlags[0]);
    info->aStyleFlags = g_styleFlags;
    info->lpfnStyle = MonitorStyleCallback;
    info->lpfnSizeToText = MonitorSizeToText;
    return 1;
}
