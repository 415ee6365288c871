// What the fake System Agent ("Sage.DLL") and hot-corner library
// ("Hovlen.dll") and the tests agree on. A fake is loaded and freed for each
// call, so it keeps nothing itself: it takes its answer from, and writes what
// it saw to, the environment of the process.
#pragma once

// Read by each fake: its System_Agent_Detect answer as a decimal number (0
// when unset).
#define FAKE_SAGE_ANSWER "FAKE_SAGE_ANSWER"
#define FAKE_HOVLEN_ANSWER "FAKE_HOVLEN_ANSWER"

// Appended to by both fakes, and by the tests' own windows, so one record
// shows the order of everything: entries end with '\n'. A fake writes
// "<Name>.System_Agent_Detect" or "<Name>.Screen_Saver_Changed <state>",
// where <state> is what the registry held at that moment (see
// FAKE_STATE_FORMAT).
#define FAKE_EVENTS "FAKE_COMPONENT_EVENTS"

// The registry state a fake reports: "Password Delay" and "Mouse Threshold"
// of the screen-saver key, "-" for a value that is not there.
#define FAKE_STATE_FORMAT "delay=%s threshold=%s"
