// What the fake screensaver and the tests agree on.
#pragma once

// The file the fake appends a line to for every start: its arguments (what
// follows the program's name, without leading blanks), a tab and the
// performance counter at its start.
#define FAKE_SAVER_LOG "FAKE_SAVER_LOG"
// When set, a start with "/s" stays until the event FAKE_SAVER_QUIT_EVENT is
// set (at most a minute), as a running screensaver does.
#define FAKE_SAVER_HOLD "FAKE_SAVER_HOLD"
#define FAKE_SAVER_QUIT_EVENT "VintrelleFakeSaverQuit"
