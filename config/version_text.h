// The version text's pure steps: the query for the "FileVersion" of a
// version resource's first language, and the bounded copy into a caller's
// buffer. Built natively for fuzzing, so it needs no <windows.h>.
#pragma once

#include "framework/win32_types.h"

#include <optional>
#include <string>

// "\StringFileInfo\llllcccc\FileVersion" for the first entry of a
// "\VarFileInfo\Translation" value of `size` bytes (a language and a code
// page of 16 bits each, the language in the upper half of the number).
// Nothing when the value is too short to hold one entry; reads no byte at or
// past `size`.
std::optional<std::string> FileVersionQuery(const void* translation, UINT size);

// Copies at most maxLength - 1 characters and a terminator; answers the
// number of characters copied. A buffer of no room at all is left alone.
int CopyVersion(const char* version, char* buffer, int maxLength);
