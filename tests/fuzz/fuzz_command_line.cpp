// The screensaver command line: any line, whose terminator is the last byte
// of its block, chooses one mode without reading past that terminator, and
// every window it chooses is one the system named or accepted.
#include "framework/command_line.h"

#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

namespace {

// The fake system of one input: windows are the handles whose number is a
// multiple of `g_windowStep`; the foreground window and the preview host's
// child are fixed handles (or none).
std::uintptr_t g_windowStep = 1;
HWND g_foreground = nullptr;
HWND g_hostChild = nullptr;
const char* g_lineStart = nullptr;
const char* g_lineEnd = nullptr;  // the terminator
std::vector<const char*> g_hostTexts;

HWND Handle(std::uintptr_t number)
{
    return reinterpret_cast<HWND>(number);
}

bool FakeIsWindow(HWND window)
{
    const auto number = reinterpret_cast<std::uintptr_t>(window);
    return number != 0 && number % g_windowStep == 0;
}

HWND FakeForeground()
{
    return g_foreground;
}

HWND FakePreviewHost(const char* text)
{
    g_hostTexts.push_back(text);
    return g_hostChild;
}

constexpr CommandLineSeam kFakeSeam{FakeIsWindow, FakeForeground, FakePreviewHost};

bool Accepted(HWND window)
{
    return window && FakeIsWindow(window);
}

ModeChoice Choose(const ExactText& line)
{
    g_lineStart = line.Get();
    g_lineEnd = line.Get() + line.Length();
    g_hostTexts.clear();
    return ChooseMode(line.Get(), kFakeSeam);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    g_windowStep = input.ConsumeIntegralInRange<std::uintptr_t>(1, 64);
    g_foreground = input.ConsumeBool() ? Handle(0x10010) : nullptr;
    g_hostChild = input.ConsumeBool() ? Handle(0x20020) : nullptr;
    const std::string text = input.ConsumeRemainingBytesAsString();
    const ExactText line(text);

    const ModeChoice choice = Choose(line);
    // The launcher hears the text from an option letter inside the line, once at most.
    FUZZ_REQUIRE(g_hostTexts.size() <= 1);
    for (const char* hostText : g_hostTexts) {
        FUZZ_REQUIRE(hostText > g_lineStart && hostText < g_lineEnd);
        const char letter = *hostText;
        FUZZ_REQUIRE(letter == 'p' || letter == 'P' || letter == 'l' || letter == 'L');
    }
    switch (choice.mode) {
    case RunMode::None:
    case RunMode::Saver:
        FUZZ_REQUIRE(choice.window == nullptr);
        break;
    case RunMode::Configuration:
        FUZZ_REQUIRE(choice.window == nullptr || choice.window == g_foreground);
        break;
    case RunMode::ChangePassword:
        // A number that names no window falls back to the foreground window.
        FUZZ_REQUIRE(choice.window == g_foreground || Accepted(choice.window));
        FUZZ_REQUIRE(g_foreground == nullptr || choice.window != nullptr);
        break;
    case RunMode::Preview:
        FUZZ_REQUIRE(g_hostTexts.size() == 1);
        FUZZ_REQUIRE((g_hostChild && choice.window == g_hostChild) || (!g_hostChild && Accepted(choice.window)));
        break;
    }
    if (choice.mode == RunMode::Preview)
        FUZZ_REQUIRE(!g_hostTexts.empty());
    else
        FUZZ_REQUIRE(g_hostTexts.empty() || choice.mode == RunMode::None);

    // Only the option letter is read for the saver and the configuration:
    // whatever follows it changes nothing.
    if (choice.mode == RunMode::Saver || (choice.mode == RunMode::Configuration && choice.window)) {
        const ExactText longer(std::string(line.Get()) + " 0x1234 /s /c junk");
        const ModeChoice again = Choose(longer);
        FUZZ_REQUIRE(again.mode == choice.mode && again.window == choice.window);
    }
    // The line is read, never written: the same line chooses the same again.
    const ModeChoice again = Choose(line);
    FUZZ_REQUIRE(again.mode == choice.mode && again.window == choice.window);
    return 0;
}
