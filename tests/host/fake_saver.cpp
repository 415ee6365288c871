// A stand-in for a screensaver that the preview host starts. It appends its
// command line to "<its own path without extension>.log" and then behaves by
// its file title, so that one build serves every case:
//   *crash*     with /p: ends at once with an access-violation code, no window
//   *noview*    with /p: runs but never makes a preview window
//   *stubborn*  with /p: makes its preview window but ignores WM_CLOSE
//   *late*      with /p: makes its preview only once the test sets the
//               event kLateEvent (as a saver that shows its demo first)
//   otherwise   with /p: a child window "FakePreview" covering the given
//               window, until it is destroyed; the run then ends with 2
// Any other option ends at once with 0. A fake that the test missed ends
// after kGiveUpMs.
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPreviewClass[] = "FakeSaverPreview";
constexpr char kPreviewTitle[] = "FakePreview";
constexpr DWORD kGiveUpMs = 60000;
constexpr char kLateEvent[] = "Local\\FakeSaverShowPreview";

bool g_stubborn = false;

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

void Record(const std::string& path, const char* commandLine)
{
    const std::string log = path.substr(0, path.rfind('.')) + ".log";
    const HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string line = commandLine;
    line += "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

// The text after the program name.
const char* Arguments(const char* commandLine)
{
    const char* p = commandLine;
    if (*p == '"') {
        p = std::strchr(p + 1, '"');
        p = p ? p + 1 : commandLine + std::strlen(commandLine);
    } else {
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    return p;
}

int RunMessages()
{
    SetTimer(nullptr, 0, kGiveUpMs, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !message.hwnd)
            return 0;
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    const std::string path = OwnPath();
    const char* commandLine = GetCommandLineA();
    Record(path, commandLine);
    std::string title = path.substr(path.find_last_of('\\') + 1);
    for (char& c : title)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const char* arguments = Arguments(commandLine);
    if (*arguments == '/' || *arguments == '-')
        ++arguments;
    if (std::tolower(static_cast<unsigned char>(*arguments)) != 'p')
        return 0;
    if (title.find("crash") != std::string::npos)
        ExitProcess(0xC0000005);
    if (title.find("noview") != std::string::npos)
        return RunMessages();
    g_stubborn = title.find("stubborn") != std::string::npos;
    if (title.find("late") != std::string::npos) {
        const HANDLE late = CreateEventA(nullptr, TRUE, FALSE, kLateEvent);
        const DWORD waited = late ? WaitForSingleObject(late, kGiveUpMs) : WAIT_FAILED;
        if (late)
            CloseHandle(late);
        if (waited != WAIT_OBJECT_0)
            return 1;
    }

    HWND parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(arguments + 1, nullptr, 10)));
    RECT area = {};
    if (!IsWindow(parent) || !GetClientRect(parent, &area))
        return 1;
    WNDCLASSA previewClass = {};
    previewClass.lpfnWndProc = PreviewProc;
    previewClass.hInstance = instance;
    previewClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    previewClass.lpszClassName = kPreviewClass;
    if (!RegisterClassA(&previewClass))
        return 1;
    if (!CreateWindowExA(0, kPreviewClass, kPreviewTitle, WS_CHILD | WS_VISIBLE, 0, 0, area.right, area.bottom,
                         parent, nullptr, instance, nullptr))
        return 1;
    return RunMessages();
}
