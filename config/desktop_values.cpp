/*
 * Holds the registry-free rules behind the desktop settings: parsing stored numbers, turning
 * stored data into text, checking a saver's path and building its command line. Decimal backs
 * SecondsFromText, which in turn backs FlagFromText.
 */
#include "config/desktop_values.h"

namespace desktop {

namespace {

constexpr std::size_t kLongestNumber = 9;  // digits: stays far below 2^32

std::optional<std::uint32_t> Decimal(std::string_view text)
{
    // Empty text, or more than nine characters, is unset; "+5", " 5" and "5s" fail in the loop
    // below.
    if (text.empty() || text.size() > kLongestNumber)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<std::string> TextFromStored(std::uint32_t type, std::string_view data)
{
    if ((type != kTypeText && type != kTypeExpandText) || data.size() > kLongestText)
        return std::nullopt;
    // Data without a terminator is taken whole; "ab\0cd" gives "ab".
    const std::size_t end = data.find('\0');
    return std::string(end == std::string_view::npos ? data : data.substr(0, end));
}

std::optional<std::uint32_t> SecondsFromText(const std::optional<std::string>& text)
{
    return text ? Decimal(*text) : std::nullopt;
}

bool FlagFromText(const std::optional<std::string>& text)
{
    const std::optional<std::uint32_t> value = SecondsFromText(text);
    return value && *value != 0;
}

bool IsStartablePath(std::string_view path)
{
    for (char c : path) {
        if (c == '"' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    // The drive form needs a fourth character: "C:\" alone is refused, "C:\a" passes.
    const bool fromDrive = path.size() > 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]);
    if (fromDrive)
        return true;
    // "\\server\share\file": a server, a share and a file, none empty.
    if (path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return false;
    std::string_view rest = path.substr(2);
    // Each pass takes one part up to the next separator, which must exist and not come first:
    // "\\srv\share\a.scr" leaves "share\a.scr", then "a.scr"; "\\srv\share" fails, since no
    // separator follows the share.
    for (int part = 0; part < 2; ++part) {
        std::size_t length = 0;
        while (length < rest.size() && !IsSeparator(rest[length]))
            ++length;
        if (length == 0 || length == rest.size())
            return false;
        rest.remove_prefix(length + 1);
    }
    // The file part must be present and not start with another separator, so "\\srv\share\\x" is
    // refused.
    return !rest.empty() && !IsSeparator(rest.front());
}

std::string SaverCommandLine(std::string_view path, std::string_view option)
{
    std::string line;
    line.reserve(path.size() + option.size() + 3);
    line += '"';
    line += path;
    line += '"';
    if (!option.empty()) {
        line += ' ';
        line += option;
    }
    return line;
}

}  // namespace desktop
