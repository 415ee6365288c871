// The trail demo that opens every run of the program.
#pragma once

// Title of the effect window; also the saver's name in the string table.
inline constexpr char kSaverTitle[] = "Tobren's Vintrelle Screen Saver";

// Animates the open effect window until Escape or WM_QUIT. Never waits for
// messages: while none is pending it draws (when active) and swaps.
void RunDemoLoop();

// The demo as the program entry runs it: open full screen at 800 x 600 with
// 16-bit colour, loop, close. False when the window could not be opened.
bool RunTrailDemo();
