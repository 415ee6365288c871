// Helpers for tests that drive real windows under Wine.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Dispatches the thread's messages for about `ms` milliseconds.
void PumpMessages(DWORD ms);

// A message box seen by MessageBoxWatcher.
struct SeenBox {
    std::string text;
    std::string caption;
    UINT icon;     // MB_ICONEXCLAMATION, MB_ICONINFORMATION, MB_ICONSTOP, MB_ICONQUESTION or 0
    UINT buttons;  // MB_OK, MB_YESNO, ... as far as can be told from the box's buttons
};

// Intercepts the message boxes this thread shows, through a CBT hook on the
// real boxes: records each one and answers it with the next planned button
// (IDOK when nothing was planned). `onShow` runs while each box is up, before
// it is answered, to check the state of the world at that moment.
class MessageBoxWatcher {
public:
    MessageBoxWatcher();
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    void PlanAnswers(std::vector<int> answers) { answers_ = std::move(answers); }
    std::function<void(const SeenBox&)> onShow;
    const std::vector<SeenBox>& Seen() const { return seen_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    void Capture(HWND box);

    HHOOK hook_ = nullptr;
    std::vector<int> answers_;
    std::vector<SeenBox> seen_;
};
