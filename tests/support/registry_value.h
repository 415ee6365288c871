// One value of the current user's registry that a test changes: put back as
// it was (or removed again) when the owner goes, and a key made for it
// removed again once it is empty.
#pragma once

#include <windows.h>

#include <vector>

class KeptRegistryValue {
public:
    KeptRegistryValue(const char* keyPath, const char* name);
    ~KeptRegistryValue();
    KeptRegistryValue(const KeptRegistryValue&) = delete;
    KeptRegistryValue& operator=(const KeptRegistryValue&) = delete;

    // True when the value was written or removed.
    bool SetNumber(DWORD value) const;
    bool Set(DWORD type, const void* data, DWORD size) const;
    bool Remove() const;

private:
    const char* keyPath_;
    const char* name_;
    bool keyExisted_ = false;
    bool existed_ = false;
    DWORD type_ = 0;
    std::vector<BYTE> data_;
};
