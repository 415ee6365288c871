// The agent's icon in the notification area and its menu. Paused, the icon
// is a grey copy of the active one and the tooltip says so until the pause
// ends.
#pragma once

#include "corners/agent_rules.h"
#include "framework/owned.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace corners {

class Tray {
public:
    Tray(HWND window, HINSTANCE instance, UINT callbackMessage);
    ~Tray() { Hide(); }
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // Adds the icon, or changes it and its tooltip to `paused`.
    void Show(bool paused);
    // After the shell restarted: the icon is gone and is added again.
    void Readd();
    void Hide();

    // The menu at the pointer, run on this thread; the command chosen, or 0.
    // The choice comes back as a value, never as a message: the agent takes
    // no command from its queue.
    WORD ChooseFromMenu(const MenuState& state);

    // What is shown, for the agent's status answers.
    bool ShowsPaused() const { return shownPaused_; }
    std::uint32_t ShownIconSum() const;

private:
    HWND window_;
    UINT callbackMessage_;
    OwnedIcon active_;
    OwnedIcon paused_;
    bool shown_ = false;
    bool shownPaused_ = false;
};

}  // namespace corners
