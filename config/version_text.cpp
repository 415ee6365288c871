/*
 * Builds the version-resource query for the first translation's FileVersion and copies a version
 * text into a caller's buffer of bounded room, always terminated when there is any room.
 */
#include "config/version_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::optional<std::string> FileVersionQuery(const void* translation, UINT size)
{
    WORD languageAndCodePage[2];
    if (!translation || size < sizeof languageAndCodePage)
        return std::nullopt;
    // Copied out: the value need not be aligned for 16-bit reads.
    std::memcpy(languageAndCodePage, translation, sizeof languageAndCodePage);
    // The language goes in the upper 16 bits and the code page in the lower, so language 0x0409
    // with code page 0x04E4 gives the block 040904e4.
    const unsigned long block = (static_cast<unsigned long>(languageAndCodePage[0]) << 16) | languageAndCodePage[1];
    char query[64];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%08lx\\%s", block, "FileVersion");
    return std::string(query);
}

int CopyVersion(const char* version, char* buffer, int maxLength)
{
    if (maxLength <= 0)
        return 0;
    // One place is kept for the terminator: a 10-character version into maxLength 4 copies 3
    // characters and answers 3.
    const size_t length = std::min(std::strlen(version), static_cast<size_t>(maxLength - 1));
    std::memcpy(buffer, version, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
