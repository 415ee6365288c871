/*
 * Makes and removes a folder under the temporary directory. The constructor tries up to 100 names
 * until CreateDirectoryA makes one that did not exist before. The destructor deletes the files
 * directly inside the folder, then the folder itself.
 */
#include "support/scratch_folder.h"

#include <windows.h>

namespace {

std::string FullPath(const std::string& path)
{
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    // GetFullPathNameA returns the size it needs when the buffer is too small, and 0 on failure.
    // Either way the path is kept as given.
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

}  // namespace

ScratchFolder::ScratchFolder(const char* tag)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    for (int attempt = 0; attempt < 100 && !made_; ++attempt) {
        path_ = FullPath(std::string(temp) + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                         std::to_string(attempt));
        made_ = CreateDirectoryA(path_.c_str(), nullptr) != 0;
    }
}

ScratchFolder::~ScratchFolder()
{
    if (!made_)
        return;
    WIN32_FIND_DATAA found = {};
    const HANDLE search = FindFirstFileA((path_ + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // Skipping directories also skips the "." and ".." entries. A real subfolder is not
            // emptied, so RemoveDirectoryA then leaves the folder in place.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA((*this / found.cFileName).c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
}

bool ScratchFolder::Copy(const std::string& from, const std::string& name) const
{
    return CopyFileA(from.c_str(), (*this / name).c_str(), FALSE) != 0;
}

bool ScratchFolder::Write(const std::string& name, const std::string& bytes) const
{
    const HANDLE file =
        CreateFileA((*this / name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    CloseHandle(file);
    return ok && written == bytes.size();
}
