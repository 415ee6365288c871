// What the fake component of a whole run and the test agree on.
#pragma once

// Written by the fake PASSWORD.CPL beside the program when it is asked: the
// window it was given (hexadecimal), a blank, and 1 when it ran on that
// window's thread, else 0.
#define ROAD_VERIFY_NOTE "verify-called.txt"
