// A string of a module's string table in a buffer of its own.
#pragma once

#include <windows.h>

// Loads string `id` of `module` into a buffer of N characters, terminator
// included. Converts to true when a text was loaded.
template <int N>
class LoadedString {
public:
    LoadedString(HINSTANCE module, UINT id) : length_(LoadStringA(module, id, text_, N)) {}
    explicit operator bool() const { return length_ > 0; }
    const char* Text() const { return text_; }

private:
    char text_[N] = {};
    int length_;
};
