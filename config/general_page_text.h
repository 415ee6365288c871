// The General page's arithmetic on texts: its sensitivity choices and its
// password delay box. Kept apart from the page's windows, and built natively
// for fuzzing, so it needs no <windows.h>.
#pragma once

#include "framework/win32_types.h"

#include <optional>
#include <string>

// A sensitivity choice of the string table, "text,threshold": the list shows
// the text up to the last comma (the whole text when there is none), and the
// number after that comma is the threshold in pixels.
struct SensitivityChoice {
    std::string shown;
    std::optional<LONG> threshold;
};
SensitivityChoice SplitSensitivity(const char* text);

// The delay box: the number shown for a delay in seconds (whole minutes for
// unit index 1), and the seconds a typed text stands for: a decimal number
// ("010" is ten), nothing when it holds none or a negative one (refused). A
// number of minutes whose seconds do not fit a LONG is held at the LONG's limit.
LONG DelayShown(LONG seconds, LONG unitIndex);
std::optional<LONG> DelayFromText(const char* text, LONG unitIndex);
