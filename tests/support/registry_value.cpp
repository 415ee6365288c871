/*
 * Keeps one value under HKEY_CURRENT_USER for as long as a KeptRegistryValue lives. The
 * constructor records whether the key and the value existed, and the value's type and bytes. The
 * setters open or make the key on each call. The destructor writes the recorded value back, or
 * deletes the value, and removes a key that the constructor did not find once it holds nothing.
 */
#include "support/registry_value.h"

namespace {

// The key, opened or made for writing; null when that failed.
HKEY WritableKey(const char* keyPath)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

}  // namespace

KeptRegistryValue::KeptRegistryValue(const char* keyPath, const char* name) : keyPath_(keyPath), name_(name)
{
    HKEY key = nullptr;
    keyExisted_ = RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS;
    if (!keyExisted_)
        return;
    DWORD size = 0;
    // Asks for the size first, then reads into a buffer of that size; the second resize keeps only
    // the bytes the read reported.
    if (RegQueryValueExA(key, name, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
        data_.resize(size);
        existed_ = RegQueryValueExA(key, name, nullptr, &type_, data_.data(), &size) == ERROR_SUCCESS;
        data_.resize(size);
    }
    RegCloseKey(key);
}

KeptRegistryValue::~KeptRegistryValue()
{
    if (existed_) {
        Set(type_, data_.data(), static_cast<DWORD>(data_.size()));
        return;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath_, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, name_);
    // Both counts start at 1, so a failed query counts as a non-empty key and the key is left in
    // place.
    DWORD subkeys = 1;
    DWORD values = 1;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    if (!keyExisted_ && subkeys == 0 && values == 0)
        RegDeleteKeyA(HKEY_CURRENT_USER, keyPath_);
}

bool KeptRegistryValue::SetNumber(DWORD value) const
{
    return Set(REG_DWORD, &value, sizeof value);
}

bool KeptRegistryValue::Set(DWORD type, const void* data, DWORD size) const
{
    HKEY key = WritableKey(keyPath_);
    if (!key)
        return false;
    const bool written = RegSetValueExA(key, name_, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return written;
}

bool KeptRegistryValue::Remove() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath_, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return true;  // no key, no value
    const LONG removed = RegDeleteValueA(key, name_);
    RegCloseKey(key);
    // ERROR_FILE_NOT_FOUND means the value was already gone, and that counts as removed too.
    return removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
}
