// Small owners for Win32 handles, so that every path releases what it took.
#pragma once

#include <windows.h>

#include <utility>

// Owns a handle of type T and releases it with Release when it goes.
template <typename T, auto Release>
class Owned {
public:
    Owned() = default;
    explicit Owned(T handle) : handle_(handle) {}
    ~Owned() { Reset(); }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, T{})) {}
    Owned& operator=(Owned&& other) noexcept
    {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, T{});
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T Get() const { return handle_; }
    explicit operator bool() const { return handle_ != T{}; }
    // Receives a handle from a call that writes one, like RegOpenKeyExA.
    T* Put()
    {
        Reset();
        return &handle_;
    }
    // Gives the handle up without releasing it.
    T Detach() { return std::exchange(handle_, T{}); }
    void Reset(T handle = T{})
    {
        if (handle_ != T{})
            Release(handle_);
        handle_ = handle;
    }

private:
    T handle_{};
};

using OwnedKey = Owned<HKEY, RegCloseKey>;
using OwnedLibrary = Owned<HMODULE, FreeLibrary>;
using OwnedBitmap = Owned<HBITMAP, DeleteObject>;
using OwnedMemoryDC = Owned<HDC, DeleteDC>;
using OwnedIcon = Owned<HICON, DestroyIcon>;
using OwnedLocal = Owned<HLOCAL, LocalFree>;
// Kernel objects with a null invalid value: processes, threads, events, mutexes.
using OwnedHandle = Owned<HANDLE, CloseHandle>;

// Keeps the object of one kind (a bitmap unless told otherwise) that a
// device context holds, and puts it back at the end of a scope, whatever was
// selected in between.
class SelectionSlot {
public:
    explicit SelectionSlot(HDC dc, UINT kind = OBJ_BITMAP) : dc_(dc), original_(GetCurrentObject(dc, kind)) {}
    ~SelectionSlot()
    {
        if (original_)
            SelectObject(dc_, original_);
    }
    SelectionSlot(const SelectionSlot&) = delete;
    SelectionSlot& operator=(const SelectionSlot&) = delete;

    // A missing object leaves the current one in place.
    void Select(HGDIOBJ object)
    {
        if (object)
            SelectObject(dc_, object);
    }

private:
    HDC dc_;
    HGDIOBJ original_;
};

// One paint cycle of a window: BeginPaint now, EndPaint on every path.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
    ~PaintScope() { EndPaint(window_, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    HDC Dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Holds a critical section for the life of a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& section) : section_(section) { EnterCriticalSection(&section_); }
    ~CriticalSectionLock() { LeaveCriticalSection(&section_); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& section_;
};
