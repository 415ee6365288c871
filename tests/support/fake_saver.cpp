// A stand-in for a screensaver: records how it was started and behaves as
// its file title says. The contract is in fake_saver.h.
#include "support/fake_saver.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// Set from the file title before each preview; while true, the preview window ignores WM_CLOSE, so
// only destroying it ends the preview.
bool g_stubborn = false;

// Destroying the preview posts a quit with code 2, which RunMessages hands back as the process
// exit code.
LRESULT CALLBACK PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE && g_stubborn)
        return 0;
    if (message == WM_DESTROY) {
        PostQuitMessage(2);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string OwnPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string LogPath(const std::string& ownPath)
{
    char named[MAX_PATH] = {};
    // The variable is used only when its value fits, because a length of MAX_PATH or more is the
    // size needed rather than copied text; otherwise the log is derived from the executable's own
    // path.
    const DWORD length = GetEnvironmentVariableA(fake_saver::kLogVariable, named, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return named;
    // The extension is swapped for .log, so C:\s\a.scr gives C:\s\a.log. A dot counts only after
    // the last slash, so C:\x.d\saver gives C:\x.d\saver.log.
    const std::size_t dot = ownPath.rfind('.');
    const std::size_t slash = ownPath.find_last_of("\\/");
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (extension ? ownPath.substr(0, dot) : ownPath) + ".log";
}

void Record(const std::string& log, const char* commandLine, const LARGE_INTEGER& started)
{
    // Appending with shared read and write lets several saver processes and a reading test use one
    // log together; if the file can't be opened, nothing is recorded.
    const HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // One write, so that a reader sees the line whole or not at all.
    const std::string line =
        std::string(commandLine) + "\t" + std::to_string(static_cast<long long>(started.QuadPart)) + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The working folder it inherited, for the tests that check where savers are started.
void RecordFolder()
{
    char log[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(fake_saver::kFolderVariable, log, MAX_PATH);
    // Nothing is recorded unless the variable names a log path that fits.
    if (length == 0 || length >= MAX_PATH)
        return;
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    const HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = std::string(folder) + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

int RunMessages()
{
    // This thread timer has no window, so it bounds the stay: its WM_TIMER arrives with a null
    // hwnd and ends the loop with 0.
    SetTimer(nullptr, 0, fake_saver::kLongestStayMs, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !message.hwnd)
            return 0;
        DispatchMessageA(&message);
    }
    // After WM_QUIT, wParam holds the quit code, for example 2 from PreviewProc.
    return static_cast<int>(message.wParam);
}

bool Says(const std::string& title, const char* word)
{
    // This is a plain substring test on the lowercased title, so a word also matches inside a
    // longer name.
    return title.find(word) != std::string::npos;
}

int Preview(HINSTANCE instance, const std::string& title, const char* number)
{
    if (Says(title, "crash"))
        ExitProcess(0xC0000005);
    // With "noview", no window is made and the saver just waits for the timer.
    if (Says(title, "noview"))
        return RunMessages();
    g_stubborn = Says(title, "stubborn");
    // A "late" saver draws only after the named show event is signalled; if that doesn't happen
    // within the longest stay, it exits with 1.
    if (Says(title, "late")) {
        const HANDLE late = CreateEventA(nullptr, TRUE, FALSE, fake_saver::kShowEvent);
        const DWORD waited = late ? WaitForSingleObject(late, fake_saver::kLongestStayMs) : WAIT_FAILED;
        if (late)
            CloseHandle(late);
        if (waited != WAIT_OBJECT_0)
            return 1;
    }

    // The handle after the option letter is decimal, and leading spaces are skipped, so "/p 1234"
    // yields handle 1234.
    HWND parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(number, nullptr, 10)));
    RECT area = {};
    if (!IsWindow(parent) || !GetClientRect(parent, &area))
        return 1;
    WNDCLASSA previewClass = {};
    previewClass.lpfnWndProc = PreviewProc;
    previewClass.hInstance = instance;
    previewClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    previewClass.lpszClassName = fake_saver::kPreviewClass;
    if (!RegisterClassA(&previewClass))
        return 1;
    // The child covers the parent's whole client area, and every failure before the loop exits
    // with 1.
    if (!CreateWindowExA(0, fake_saver::kPreviewClass, fake_saver::kPreviewTitle, WS_CHILD | WS_VISIBLE, 0, 0,
                         area.right, area.bottom, parent, nullptr, instance, nullptr))
        return 1;
    return RunMessages();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    LARGE_INTEGER started;
    QueryPerformanceCounter(&started);
    const HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, fake_saver::kQuitEvent);
    const std::string path = OwnPath();
    const char* commandLine = GetCommandLineA();
    RecordFolder();
    Record(LogPath(path), commandLine, started);

    // The title is the file name, lowercased, so the word checks ignore case.
    std::string title = path.substr(path.find_last_of("\\/") + 1);
    for (char& c : title)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* arguments = fake_saver::ArgumentsOf(commandLine);
    // One leading / or - is skipped, and the option letter is lowercased, so "/S", "-s" and "s"
    // all take the same branch.
    if (*arguments == '/' || *arguments == '-')
        ++arguments;
    const char option = static_cast<char>(std::tolower(static_cast<unsigned char>(*arguments)));
    int code = 0;
    if (option == 'p')
        code = Preview(instance, title, arguments + 1);
    else if ((option == 's' || option == 'c') && quit &&
             GetEnvironmentVariableA(fake_saver::kHoldVariable, nullptr, 0) > 0)
        WaitForSingleObject(quit, fake_saver::kLongestStayMs);
    if (quit)
        CloseHandle(quit);
    return code;
}
