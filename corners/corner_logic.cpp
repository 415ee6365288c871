/*
 * Pure functions that turn monitor rectangles, pointer spots, 32-bit tick counts, stored registry
 * values and the command line into plain decisions for the agent. HardCorners builds the corner
 * squares once per monitor layout, CornerAt maps a pointer spot onto them, and Decide folds that
 * corner into the previous Visit, returning the new Visit and an Action. The caller keeps the
 * returned Visit and passes it back on the next look, since no state lives here. Dwell and pause
 * times use unsigned differences, so tick wraps do not disturb them.
 */
#include "corners/corner_logic.h"

#include "config/corner_codes.h"

#include <algorithm>
#include <cctype>

namespace corners {

namespace {

// Whether any monitor holds the pixel at x, y; wide, so that a step beyond a
// monitor at the end of the int range cannot overflow.
bool AnyHolds(std::span<const Box> monitors, long long x, long long y)
{
    for (const Box& box : monitors) {
        if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
            return true;
    }
    return false;
}

// Only `word` is lowered, so `name` must be given in lower case: "EXIT" matches "exit", but "exit"
// never matches "Exit". The cast to unsigned char keeps std::tolower defined for bytes above 127.
bool SameWord(std::string_view word, std::string_view name)
{
    if (word.size() != name.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(word[i])) != name[i])
            return false;
    }
    return true;
}

}  // namespace

bool Contains(const Box& box, Spot spot)
{
    return spot.x >= box.left && spot.x < box.right && spot.y >= box.top && spot.y < box.bottom;
}

std::vector<HardCorner> HardCorners(std::span<const Box> monitors, int sizePx)
{
    std::vector<HardCorner> corners;
    for (const Box& box : monitors) {
        // A box with no pixels yields no corners, and AnyHolds never finds a pixel in it either.
        if (box.right <= box.left || box.bottom <= box.top)
            continue;
        // Where the right and the bottom half begin; a middle pixel belongs to
        // the left or the top half.
        const long long middleX = box.left + (static_cast<long long>(box.right) - box.left + 1) / 2;
        const long long middleY = box.top + (static_cast<long long>(box.bottom) - box.top + 1) / 2;
        for (const int corner : {kTopLeft, kTopRight, kBottomRight, kBottomLeft}) {
            const bool right = corner == kTopRight || corner == kBottomRight;
            const bool bottom = corner == kBottomRight || corner == kBottomLeft;
            const Spot pixel{right ? box.right - 1 : box.left, bottom ? box.bottom - 1 : box.top};
            const long long beyondX = pixel.x + (right ? 1LL : -1LL);
            const long long beyondY = pixel.y + (bottom ? 1LL : -1LL);
            // The diagonal check matters too: monitors that touch only at a corner let the pointer
            // pass, so that pixel is no hard corner.
            if (AnyHolds(monitors, beyondX, pixel.y) || AnyHolds(monitors, pixel.x, beyondY) ||
                AnyHolds(monitors, beyondX, beyondY))
                continue;
            // A negative size becomes an empty square (left equals right), which Contains never
            // matches.
            const long long size = sizePx > 0 ? sizePx : 0;
            const Box square{
                static_cast<int>(right ? std::max(box.right - size, middleX) : box.left),
                static_cast<int>(bottom ? std::max(box.bottom - size, middleY) : box.top),
                static_cast<int>(right ? box.right : std::min(box.left + size, middleX)),
                static_cast<int>(bottom ? box.bottom : std::min(box.top + size, middleY)),
            };
            corners.push_back({corner, pixel, square});
        }
    }
    return corners;
}

int CornerAt(std::span<const HardCorner> corners, Spot spot)
{
    for (const HardCorner& hard : corners) {
        if (Contains(hard.square, spot))
            return hard.corner;
    }
    return kNoCorner;
}

bool CoversMonitor(const Box& window, const Box& monitor)
{
    return window.left <= monitor.left && window.top <= monitor.top && window.right >= monitor.right &&
           window.bottom >= monitor.bottom;
}

bool Quiet(std::uint8_t setting, const Conditions& conditions)
{
    if (conditions.paused || conditions.saverRuns)
        return true;
    return setting == CORNER_NOW && conditions.quietInFullScreen && conditions.fullScreenInFront;
}

Decision Decide(const Visit& visit, const Look& look)
{
    Decision decision{visit, Action::kNothing};
    Visit& next = decision.visit;
    // Any change of corner, including leaving to kNoCorner, starts a fresh visit at this tick with
    // its turn not yet taken.
    if (look.corner != visit.corner)
        next = {look.corner, look.nowMs, false};
    if (next.corner == kNoCorner || DwellLeft(next, look.nowMs, look.dwellMs) > 0)
        return decision;
    const bool quiet = Quiet(look.setting, look.conditions);
    if (look.setting == CORNER_NOW) {
        if (!next.done && !quiet)
            decision.action = Action::kStartSaver;
        // Marked done even when quiet, so a Now corner whose dwell ended during a pause does not
        // fire later in the same visit.
        next.done = true;
    } else if (look.setting == CORNER_NEVER && !quiet) {
        // Unlike Now, this repeats on every look after the dwell for as long as the visit lasts.
        decision.action = Action::kHoldOff;
    }
    return decision;
}

bool NeedsPolling(bool hooked, const Visit& visit, std::uint8_t setting)
{
    if (!hooked)
        return true;
    return visit.corner != kNoCorner && setting == CORNER_NEVER;
}

bool Paused(const Pause& pause, std::uint32_t nowMs, std::uint32_t lengthMs)
{
    return PauseLeft(pause, nowMs, lengthMs) > 0;
}

std::uint32_t PauseLeft(const Pause& pause, std::uint32_t nowMs, std::uint32_t lengthMs)
{
    if (!pause.on)
        return 0;
    // With sinceMs 0xFFFFFF00 and nowMs 0x100, gone wraps to 0x200, that is 512 ms.
    const std::uint32_t gone = nowMs - pause.sinceMs;  // unsigned: right across the wrap
    return gone >= lengthMs ? 0 : lengthMs - gone;
}

Pause TogglePause(const Pause& pause, std::uint32_t nowMs, std::uint32_t lengthMs)
{
    // A pause that has already run out counts as off, so toggling it starts a new one.
    if (Paused(pause, nowMs, lengthMs))
        return {};
    return {true, nowMs};
}

LogStep NextLogStep(std::string_view last, std::string_view text, std::uint64_t fileBytes, std::uint64_t capBytes)
{
    // A repeat is skipped before the size is checked, so it never resets a full file.
    if (text == last)
        return LogStep::kSkip;
    return fileBytes >= capBytes ? LogStep::kStartOver : LogStep::kAppend;
}

bool DropBeforeDispatch(unsigned message, std::uintptr_t lParam, bool toAgentWindow)
{
    return (message == kWmTimer && lParam != 0) || (message == kWmCommand && toAgentWindow);
}

std::uint32_t DwellLeft(const Visit& visit, std::uint32_t nowMs, std::uint32_t dwellMs)
{
    const std::uint32_t stayed = nowMs - visit.sinceMs;  // unsigned: right across the tick count's wrap
    return stayed >= dwellMs ? 0 : dwellMs - stayed;
}

void CornersFromStored(bool read, bool isText, const char* data, std::uint8_t corners[4])
{
    if (read && isText) {
        DecodeCorners(data, corners);
        return;
    }
    // Reached for a missing value and for a non-text one alike.
    for (int c = 0; c < 4; ++c)
        corners[c] = CORNER_DEFAULT;
}

std::uint32_t DwellFromStored(bool read, std::uint32_t stored, std::uint32_t defaultMs, std::uint32_t longestMs)
{
    if (!read)
        return defaultMs;
    // Zero passes through unchanged; only values above longestMs are cut down to it.
    return stored > longestMs ? longestMs : stored;
}

Command ParseCommand(std::string_view arguments)
{
    const auto start = arguments.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return Command::kRun;
    arguments.remove_prefix(start);
    const auto end = arguments.find_first_of(" \t");
    std::string_view word = arguments.substr(0, end);
    // Only the first word counts and the rest is ignored. A bare "/" leaves an empty word, which
    // matches no name and comes out unknown.
    if (!word.empty() && (word.front() == '/' || word.front() == '-'))
        word.remove_prefix(1);
    else
        return Command::kUnknown;
    if (SameWord(word, "exit"))
        return Command::kExit;
    if (SameWord(word, "install"))
        return Command::kInstall;
    if (SameWord(word, "uninstall"))
        return Command::kUninstall;
    if (SameWord(word, "settings"))
        return Command::kSettings;
    if (SameWord(word, "start"))
        return Command::kStart;
    return Command::kUnknown;
}

}  // namespace corners
