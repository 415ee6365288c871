// What the fake password components and the tests agree on. A fake keeps
// nothing itself: it takes its answer from, and leaves what it saw in, the
// environment of the process (or the registry, below).
#pragma once

// Read by the fake PASSWORD.CPL: its answer, as a decimal number.
#define FAKE_VERIFY_ANSWER "FAKE_VERIFY_ANSWER"
// ... unless this value (a number) is under this key of HKEY_CURRENT_USER: a
// saver keeps its component loaded for the run, and a test that changes the
// answer under it does so here.
#define FAKE_VERIFY_ANSWER_KEY "Software\\Vintrelle Tests"
#define FAKE_VERIFY_ANSWER_VALUE "Verify Answer"
// Written by the fake PASSWORD.CPL: the window it was given (hexadecimal) and
// the cursor display count while it ran (decimal).
#define FAKE_VERIFY_WINDOW "FAKE_VERIFY_WINDOW"
#define FAKE_VERIFY_CURSOR "FAKE_VERIFY_CURSOR"

// Written by the fake MPR.DLL: the four arguments it was given (the provider
// name as text, the others in hexadecimal).
#define FAKE_CHANGE_PROVIDER "FAKE_CHANGE_PROVIDER"
#define FAKE_CHANGE_WINDOW "FAKE_CHANGE_WINDOW"
#define FAKE_CHANGE_FLAGS "FAKE_CHANGE_FLAGS"
#define FAKE_CHANGE_RESERVED "FAKE_CHANGE_RESERVED"
