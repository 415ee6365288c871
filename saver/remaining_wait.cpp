#include "saver/remaining_wait.h"

DWORD RemainingWait(DWORD period, DWORD askedAt, DWORD answeredAt)
{
    // Elapsed time by difference, so that the wrap of the tick count every
    // 49.7 days does not cut a period short.
    const DWORD elapsed = answeredAt - askedAt;
    return elapsed < period ? period - elapsed : 0;
}
