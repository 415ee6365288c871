// The body of every execute entry: reads the screensaver command line, runs
// exactly one mode through the entry's callbacks, then tears the framework
// down and waits for the timer threads of the run.
#pragma once

#include "framework/command_line.h"
#include "framework/mode_callbacks.h"

#include <windows.h>

// What a command line asks for: the program name, an optional '-' and '/',
// one option letter and, for some letters, a window number. Window numbers
// are checked against the existing windows; the preview option may find or
// start the preview host. A null line chooses nothing.
ModeChoice ChooseMode(const char* commandLine);

// Runs a chosen mode and answers its result; 2 when nothing was chosen.
int RunChosenMode(const ModeChoice& choice);

// The process's own command line, chosen and run.
int ParseCommandLine();

// The window the saver or preview mode made for its run (null otherwise):
// the one window whose destruction ends the run.
HWND ModeWindow();

// The saver mode's window was destroyed by another thread or program, or
// taken into another program's window (where anything done to it waits on
// that program): the run goes on, and its loop makes a new saver window.
// False when `window` is not the saver mode's window (the run then ends as
// usual when it is destroyed).
bool ModeWindowLost(HWND window);

int DoSaverMode();
int DoPreviewMode(HWND parent);
int DoChangePwMode(HWND parent);

// One run: the callbacks and the client instance are stored, the command
// line's mode runs, the framework is closed (unless it is a library module of
// its own) and the run's timer threads are waited for, 10 s at most.
int ScrRunModes(HINSTANCE instance, const ModeCallbacks& callbacks);
