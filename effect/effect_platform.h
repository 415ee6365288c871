// The platform calls of the effect host that cannot be made to fail on
// demand, gathered so tests can replace one at a time. Everything else the
// host calls directly.
#pragma once

#include <windows.h>

struct EffectPlatform {
    decltype(&::GetDC) getDC;
    decltype(&::ReleaseDC) releaseDC;
    decltype(&::ChoosePixelFormat) choosePixelFormat;
    decltype(&::SetPixelFormat) setPixelFormat;
    decltype(&::wglCreateContext) createContext;
    decltype(&::wglMakeCurrent) makeCurrent;
    decltype(&::wglDeleteContext) deleteContext;
    decltype(&::DestroyWindow) destroyWindow;
    decltype(&::SwapBuffers) swapBuffers;
    bool (*initTrails)();
};

// The calls in force; starts out as the real ones.
EffectPlatform& EffectCalls();

// The real calls, for restoring after a replacement.
EffectPlatform RealEffectCalls();
