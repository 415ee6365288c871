// The timer worker's arithmetic, built natively for fuzzing, so it needs no
// <windows.h>.
#pragma once

#include "framework/win32_types.h"

// How long the worker still waits after asking at `askedAt` for a period and
// getting the answer at `answeredAt` (tick counts, unsigned arithmetic).
// Never more than the period.
DWORD RemainingWait(DWORD period, DWORD askedAt, DWORD answeredAt);
