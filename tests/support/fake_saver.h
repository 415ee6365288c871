// The fake screensaver that tests and benches start in place of a real one,
// and everything they agree on with it. One program serves every case; it
// is built (or copied) under file names that choose how it behaves.
//
// What it records: every start appends one line
//     <its whole command line> TAB <performance counter at its start> LF
// to the file named by the environment variable kLogVariable when that is
// set, else to "<its own path without the extension>.log" (so a copy
// "plain.scr" writes "plain.log" beside itself). With kFolderVariable set,
// it also appends the folder it was started in, one line per start, to the
// file that names.
//
// What it does, by the option after its name (a letter, any case, behind an
// optional '/' or '-'):
//   /p <window>  a preview: a visible child window (kPreviewClass,
//                kPreviewTitle) over the window's client area, until that
//                child is destroyed; then it ends with 2. Words in its
//                file title (any case) change that:
//                  crash     ends at once with an access-violation code
//                  noview    runs without ever making a preview
//                  stubborn  its preview ignores WM_CLOSE: only a forced
//                            end stops it
//                  late      makes its preview only once the event
//                            kShowEvent is set (as a saver that shows its
//                            demo first); it ends with 1 if that never comes
//   /s, /c       end at once with 0; with kHoldVariable set, they stay
//                until the event kQuitEvent is set, as a running saver or
//                its open settings do
//   anything else ends at once with 0.
// How long it lives: whatever it waits for, it ends by itself after
// kLongestStayMs, so a fake that a test missed does not stay behind.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace fake_saver {

inline constexpr char kLogVariable[] = "FAKE_SAVER_LOG";
inline constexpr char kHoldVariable[] = "FAKE_SAVER_HOLD";
inline constexpr char kFolderVariable[] = "FAKE_SAVER_FOLDER_LOG";
// Made by every start before its line is written, so that a test that sees
// the line can set it.
inline constexpr char kQuitEvent[] = "VintrelleFakeSaverQuit";
inline constexpr char kShowEvent[] = "Local\\FakeSaverShowPreview";
inline constexpr char kPreviewClass[] = "FakeSaverPreview";
inline constexpr char kPreviewTitle[] = "FakePreview";
inline constexpr DWORD kLongestStayMs = 60000;

// What follows the program's name on a command line, without leading blanks.
inline const char* ArgumentsOf(const char* commandLine)
{
    const char* p = commandLine;
    if (*p == '"') {
        while (*++p && *p != '"') {
        }
        if (*p)
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

// One recorded start.
struct Record {
    std::string commandLine;
    long long counter = 0;
    std::string Arguments() const { return ArgumentsOf(commandLine.c_str()); }
};

// The records of a log file, oldest first; none when there is no file.
inline std::vector<Record> ReadRecords(const std::string& path)
{
    std::string text;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            text.append(buffer, read);
        CloseHandle(file);
    }
    std::vector<Record> records;
    std::size_t start = 0;
    // Only whole lines: a start may be writing its line just now.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::size_t tab = line.rfind('\t');
        Record record;
        record.commandLine = line.substr(0, tab);
        if (tab != std::string::npos)
            record.counter = std::strtoll(line.c_str() + tab + 1, nullptr, 10);
        records.push_back(record);
    }
    return records;
}

// The recorded command lines, oldest first.
inline std::vector<std::string> CommandLines(const std::string& path)
{
    std::vector<std::string> lines;
    for (const Record& record : ReadRecords(path))
        lines.push_back(record.commandLine);
    return lines;
}

// The recorded arguments, oldest first.
inline std::vector<std::string> ArgumentLines(const std::string& path)
{
    std::vector<std::string> lines;
    for (const Record& record : ReadRecords(path))
        lines.push_back(record.Arguments());
    return lines;
}

}  // namespace fake_saver
