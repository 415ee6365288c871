// Reads a window's client area through Microsoft Active Accessibility from
// another process, as a screen reader does, and writes what it found.
//
//   access_probe WINDOW OUT STEP...
//
// WINDOW is the window's handle in decimal, OUT the file that gets one line
// per element read. Steps, in order:
//   read        the client object and its children, one line each;
//   do N        child N's default action, and its result;
//   hold EVENT  waits (at most a minute) until the named event is set, still
//               holding the object.
// Exit code 0 once every step ran, 1 when the object did not come, 2 for an
// unusable command line.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Written out: mingw-w64's oleacc import library gives IID_IAccessible as the
// bytes of an import thunk.
const GUID kAccessibleInterface = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr DWORD kHoldCapMs = 60000;

std::string Hex(unsigned long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", value);
    return text;
}

std::string Failed(HRESULT result)
{
    return "hr:" + Hex(static_cast<unsigned long>(result));
}

VARIANT Child(LONG child)
{
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_I4;
    variant.lVal = child;
    return variant;
}

// A text property, quoted; "none" for S_FALSE, the result for a failure.
template <typename Get>
std::string TextOf(Get get)
{
    BSTR text = nullptr;
    const HRESULT result = get(&text);
    if (result != S_OK) {
        SysFreeString(text);
        return result == S_FALSE ? "none" : Failed(result);
    }
    char narrow[512] = {};
    WideCharToMultiByte(CP_ACP, 0, text ? text : L"", -1, narrow, sizeof narrow, nullptr, nullptr);
    SysFreeString(text);
    return std::string("\"") + narrow + "\"";
}

// A number property (role, state), in hex.
template <typename Get>
std::string NumberOf(Get get)
{
    VARIANT value;
    VariantInit(&value);
    const HRESULT result = get(&value);
    if (FAILED(result))
        return Failed(result);
    const std::string text = value.vt == VT_I4 ? Hex(static_cast<unsigned long>(value.lVal)) : "vt" + std::to_string(value.vt);
    VariantClear(&value);
    return text;
}

std::string Describe(IAccessible* object, LONG child)
{
    const VARIANT self = Child(child);
    std::string line = child == CHILDID_SELF ? "client" : "child " + std::to_string(child);
    line += " name=" + TextOf([&](BSTR* out) { return object->get_accName(self, out); });
    line += " role=" + NumberOf([&](VARIANT* out) { return object->get_accRole(self, out); });
    line += " state=" + NumberOf([&](VARIANT* out) { return object->get_accState(self, out); });
    if (child == CHILDID_SELF) {
        LONG count = 0;
        const HRESULT counted = object->get_accChildCount(&count);
        line += " children=" + (SUCCEEDED(counted) ? std::to_string(count) : Failed(counted));
        line += " shortcut=" + TextOf([&](BSTR* out) { return object->get_accKeyboardShortcut(self, out); });
        line += " focus=" + NumberOf([&](VARIANT* out) {
                    const HRESULT result = object->get_accFocus(out);
                    return result == S_FALSE ? S_OK : result;
                });
        return line;
    }
    line += " value=" + TextOf([&](BSTR* out) { return object->get_accValue(self, out); });
    line += " action=" + TextOf([&](BSTR* out) { return object->get_accDefaultAction(self, out); });
    LONG left = 0, top = 0, width = 0, height = 0;
    const HRESULT located = object->accLocation(&left, &top, &width, &height, self);
    line += " at=" + (SUCCEEDED(located) ? std::to_string(left) + "," + std::to_string(top) + " " +
                                               std::to_string(width) + "x" + std::to_string(height)
                                         : Failed(located));
    return line;
}

bool Hold(const char* eventName)
{
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, eventName);
    if (!event)
        return false;
    const bool set = WaitForSingleObject(event, kHoldCapMs) == WAIT_OBJECT_0;
    CloseHandle(event);
    return set;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::strtoll(argv[1], nullptr, 10)));
    FILE* out = std::fopen(argv[2], "w");
    if (!out)
        return 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IAccessible* object = nullptr;
    const HRESULT found = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kAccessibleInterface,
                                                     reinterpret_cast<void**>(&object));
    int exitCode = 0;
    if (FAILED(found) || !object) {
        std::fprintf(out, "no object: %s\n", Failed(found).c_str());
        exitCode = 1;
    }
    for (int arg = 3; arg < argc && exitCode == 0; ++arg) {
        const std::string step = argv[arg];
        if (step == "read") {
            for (LONG child = CHILDID_SELF; child <= 4; ++child)
                std::fprintf(out, "%s\n", Describe(object, child).c_str());
        } else if (step == "do" && arg + 1 < argc) {
            const LONG child = std::atol(argv[++arg]);
            const HRESULT done = object->accDoDefaultAction(Child(child));
            std::fprintf(out, "do %ld: %s\n", static_cast<long>(child), Failed(done).c_str());
        } else if (step == "hold" && arg + 1 < argc) {
            std::fprintf(out, "holding\n");
            std::fflush(out);
            if (!Hold(argv[++arg]))
                std::fprintf(out, "the event never came\n");
        } else {
            exitCode = 2;
        }
        std::fflush(out);
    }
    if (object)
        object->Release();
    std::fclose(out);
    CoUninitialize();
    return exitCode;
}
