#include "corners/corner_logic.h"

#include "config/corner_codes.h"

#include <cctype>

namespace corners {

namespace {

// The outermost pixel of a corner.
Spot CornerPixel(const Box& box, int corner)
{
    const bool right = corner == kTopRight || corner == kBottomRight;
    const bool bottom = corner == kBottomRight || corner == kBottomLeft;
    return {right ? box.right - 1 : box.left, bottom ? box.bottom - 1 : box.top};
}

bool InAnyOther(std::span<const Box> monitors, std::size_t index, Spot spot)
{
    for (std::size_t m = 0; m < monitors.size(); ++m) {
        if (m != index && Contains(monitors[m], spot))
            return true;
    }
    return false;
}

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

bool CornerReachable(std::span<const Box> monitors, std::size_t index, int corner)
{
    const Box& box = monitors[index];
    if (box.right <= box.left || box.bottom <= box.top)
        return false;
    const Spot pixel = CornerPixel(box, corner);
    const int outX = corner == kTopRight || corner == kBottomRight ? 1 : -1;
    const int outY = corner == kBottomRight || corner == kBottomLeft ? 1 : -1;
    return !InAnyOther(monitors, index, {pixel.x + outX, pixel.y}) &&
           !InAnyOther(monitors, index, {pixel.x, pixel.y + outY});
}

int CornerAt(std::span<const Box> monitors, Spot spot, int sizePx)
{
    for (std::size_t m = 0; m < monitors.size(); ++m) {
        const Box& box = monitors[m];
        if (!Contains(box, spot))
            continue;
        // A monitor smaller than two squares has its corners' squares overlap:
        // the nearest corner wins.
        const bool nearRight = spot.x - box.left > box.right - 1 - spot.x;
        const bool nearBottom = spot.y - box.top > box.bottom - 1 - spot.y;
        const int corner = nearBottom ? (nearRight ? kBottomRight : kBottomLeft) : (nearRight ? kTopRight : kTopLeft);
        const Spot pixel = CornerPixel(box, corner);
        const int dx = spot.x > pixel.x ? spot.x - pixel.x : pixel.x - spot.x;
        const int dy = spot.y > pixel.y ? spot.y - pixel.y : pixel.y - spot.y;
        if (dx < sizePx && dy < sizePx && CornerReachable(monitors, m, corner))
            return corner;
        return kNoCorner;  // monitors do not overlap: no other one holds the spot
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
    if (look.corner != visit.corner)
        next = {look.corner, look.nowMs, false};
    if (next.corner == kNoCorner || DwellLeft(next, look.nowMs, look.dwellMs) > 0)
        return decision;
    const bool quiet = Quiet(look.setting, look.conditions);
    if (look.setting == CORNER_NOW) {
        if (!next.done && !quiet)
            decision.action = Action::kStartSaver;
        next.done = true;
    } else if (look.setting == CORNER_NEVER && !quiet) {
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
    const std::uint32_t gone = nowMs - pause.sinceMs;  // unsigned: right across the wrap
    return gone >= lengthMs ? 0 : lengthMs - gone;
}

Pause TogglePause(const Pause& pause, std::uint32_t nowMs, std::uint32_t lengthMs)
{
    if (Paused(pause, nowMs, lengthMs))
        return {};
    return {true, nowMs};
}

LogStep NextLogStep(std::string_view last, std::string_view text, std::uint64_t fileBytes, std::uint64_t capBytes)
{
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
    for (int c = 0; c < 4; ++c)
        corners[c] = CORNER_DEFAULT;
}

std::uint32_t DwellFromStored(bool read, std::uint32_t stored, std::uint32_t defaultMs, std::uint32_t longestMs)
{
    if (!read)
        return defaultMs;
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
