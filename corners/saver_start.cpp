/*
 * Reads the screensaver chosen in the desktop settings, tells whether a path names a plain file,
 * and starts a saver, logging its command line and error code when it does not start.
 */
#include "corners/saver_start.h"

#include "config/desktop_settings.h"
#include "corners/agent_log.h"

#include <windows.h>

namespace corners {

std::string ChosenSaverPath()
{
    return desktop::ReadSaverPath();
}

bool IsFile(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // An empty path is never a file, whatever GetFileAttributesA answers for it.
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

OwnedHandle StartSaver(const std::string& path, const char* option)
{
    desktop::SaverStart started = desktop::StartSaver(path, option);
    if (!started.process)
        Log("could not start \"" + desktop::SaverCommandLine(path, option) + "\" (error " +
            std::to_string(started.error) + ")");
    return std::move(started.process);
}

}  // namespace corners
