#include "framework/command_line.h"

#include "framework/scan_number.h"

namespace {

// Only the space counts as a blank on a screensaver command line.
const char* SkipBlanks(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

const char* SkipBlanksAndColons(const char* p)
{
    while (*p == ' ' || *p == ':')
        ++p;
    return p;
}

// The window a number names, when it names one.
HWND ExistingWindow(const char* text, const CommandLineSeam& seam)
{
    const auto number = ScanNumber(text);
    if (!number)
        return nullptr;
    // Window handles are 32-bit values, sign-extended in the 64-bit build.
    HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(*number));
    return seam.isWindow(window) ? window : nullptr;
}

// Past the program name, or null when its quote never closes.
const char* SkipProgramName(const char* p)
{
    if (*p == '"') {
        while (*++p != '"') {
            if (!*p)
                return nullptr;
        }
        return p + 1;
    }
    while (*p && *p != ' ')
        ++p;
    return p;
}

}  // namespace

ModeChoice ChooseMode(const char* commandLine, const CommandLineSeam& seam)
{
    if (!commandLine)
        return {};
    const char* p = SkipProgramName(commandLine);
    if (!p)
        return {};
    p = SkipBlanks(p);
    if (!*p)
        return {RunMode::Configuration, nullptr};
    if (*p == '-')
        ++p;
    if (*p == '/')
        ++p;
    switch (*p) {
    case 'S':
    case 's':
        return {RunMode::Saver, nullptr};
    case 'C':
    case 'c':
        return {RunMode::Configuration, seam.foregroundWindow()};
    case 'A':
    case 'a': {
        HWND parent = ExistingWindow(SkipBlanksAndColons(p + 1), seam);
        return {RunMode::ChangePassword, parent ? parent : seam.foregroundWindow()};
    }
    case 'P':
    case 'p':
    case 'L':
    case 'l': {
        if (HWND host = seam.previewHost(p))
            return {RunMode::Preview, host};
        HWND parent = ExistingWindow(SkipBlanksAndColons(p + 1), seam);
        return parent ? ModeChoice{RunMode::Preview, parent} : ModeChoice{};
    }
    default:
        return {};
    }
}
