#include "host/host_logic.h"

#include <algorithm>
#include <cctype>

namespace host {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    return lower;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::string Quoted(std::string_view path)
{
    std::string text = "\"";
    text += path;
    text += '"';
    return text;
}

}  // namespace

std::string FileArgument(std::string_view commandLine)
{
    std::string_view rest = Trimmed(commandLine);
    // Past the program's own name: quoted up to the closing quote, or up to
    // the first blank.
    if (!rest.empty() && rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    } else {
        std::size_t end = 0;
        while (end < rest.size() && !IsBlank(rest[end]))
            ++end;
        rest = rest.substr(end);
    }
    rest = Trimmed(rest);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
    return std::string(rest);
}

bool IsProgramImage(const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kHeaderOffsetAt = 0x3C;
    if (bytes.size() < kHeaderOffsetAt + 4 || bytes[0] != 'M' || bytes[1] != 'Z')
        return false;
    const std::uint32_t header = ReadU32(bytes, kHeaderOffsetAt);
    if (header > bytes.size() || bytes.size() - header < 4)
        return false;
    return bytes[header] == 'P' && bytes[header + 1] == 'E' && bytes[header + 2] == 0 && bytes[header + 3] == 0;
}

std::string FileTitle(std::string_view path)
{
    const std::size_t slash = path.find_last_of("\\/");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    return std::string(name);
}

std::vector<SaverEntry> OrderedSavers(std::vector<SaverEntry> savers)
{
    std::vector<SaverEntry> unique;
    for (SaverEntry& saver : savers) {
        if (!IndexOfPath(unique, saver.path))
            unique.push_back(std::move(saver));
    }
    std::stable_sort(unique.begin(), unique.end(), [](const SaverEntry& a, const SaverEntry& b) {
        const std::string nameA = LowerCase(a.name);
        const std::string nameB = LowerCase(b.name);
        if (nameA != nameB)
            return nameA < nameB;
        return LowerCase(a.path) < LowerCase(b.path);
    });
    return unique;
}

std::optional<std::size_t> IndexOfPath(const std::vector<SaverEntry>& savers, std::string_view path)
{
    const std::string wanted = LowerCase(path);
    for (std::size_t i = 0; i < savers.size(); ++i) {
        if (LowerCase(savers[i].path) == wanted)
            return i;
    }
    return std::nullopt;
}

std::string PreviewCommand(std::string_view path, std::uintptr_t area)
{
    return Quoted(path) + " /p " + std::to_string(area);
}

std::string SettingsCommand(std::string_view path, std::uintptr_t owner)
{
    return Quoted(path) + " /c:" + std::to_string(owner);
}

std::string SaverCommand(std::string_view path)
{
    return Quoted(path) + " /s";
}

std::string PasswordCommand(std::string_view path, std::uintptr_t owner)
{
    return Quoted(path) + " /a " + std::to_string(owner);
}

unsigned MinutesFromSeconds(const std::optional<std::string>& seconds)
{
    if (!seconds || seconds->empty() || seconds->size() > 9)
        return kDefaultMinutes;
    unsigned long value = 0;
    for (char c : *seconds) {
        if (c < '0' || c > '9')
            return kDefaultMinutes;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    const unsigned long minutes = (value + 59) / 60;
    return static_cast<unsigned>(std::clamp<unsigned long>(minutes, kMinMinutes, kMaxMinutes));
}

unsigned MinutesFromText(std::string_view text)
{
    text = Trimmed(text);
    if (text.empty() || text.size() > 9)
        return kDefaultMinutes;
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return kDefaultMinutes;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return static_cast<unsigned>(std::clamp<unsigned long>(value, kMinMinutes, kMaxMinutes));
}

std::string SecondsText(unsigned minutes)
{
    return std::to_string(static_cast<unsigned long>(std::clamp(minutes, kMinMinutes, kMaxMinutes)) * 60);
}

bool FlagFromText(const std::optional<std::string>& text)
{
    if (!text || text->empty() || text->size() > 9)
        return false;
    bool nonzero = false;
    for (char c : *text) {
        if (c < '0' || c > '9')
            return false;
        nonzero = nonzero || c != '0';
    }
    return nonzero;
}

}  // namespace host
