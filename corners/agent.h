// The agent's hidden window: it looks at the pointer when the hook says the
// mouse moved (or on a timer where the rules in corner_logic ask for one),
// asks what stands in the way, and starts the saver or holds it off. The
// decisions are corner_logic's; this is the glue to the system.
#pragma once

#include "corners/agent_settings.h"
#include "corners/corner_logic.h"
#include "corners/mouse_watch.h"
#include "corners/tray.h"
#include "framework/owned.h"

#include <windows.h>

#include <string>
#include <vector>

namespace corners {

class Agent {
public:
    Agent(HWND window, HINSTANCE instance);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    void Start();
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void Reload();
    void ReadMonitors();
    void LookAtPointer();
    void StartFromCorner(int corner);
    void NoteQuietTurn(int corner, const Conditions& conditions);
    void End(const char* why);
    bool SaverRuns();
    Conditions FindConditions(std::uint8_t setting);
    void UpdatePolling(std::uint8_t setting);
    void ShowMenu();
    void OnMenu(WORD command);
    void TogglePauseNow();
    void ShowPause();
    bool PausedNow() const;
    LRESULT StatusValue(WPARAM which);

    HWND window_;
    HINSTANCE instance_;
    Tray tray_;
    MouseWatch mouse_;
    bool hooked_ = false;
    AgentSettings settings_;
    bool settingsRead_ = false;
    std::vector<HardCorner> hardCorners_;  // of the monitors as last read
    Visit visit_;
    Pause pause_;
    OwnedHandle saver_;         // the last saver started from a Now corner
    bool polling_ = false;
    std::string missingSaver_;  // the chosen saver's path when its file is not there (said once)
    UINT taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
    bool dwellCounted_ = false;  // this visit's dwell has been counted
    bool holdSaid_ = false;      // this visit's first hold is in the log
    LONG arrivals_ = 0;
    LONG dwells_ = 0;
    LONG starts_ = 0;
    LONG holds_ = 0;
    LONG reloads_ = 0;
    LONG looks_ = 0;
};

}  // namespace corners
