// A fresh folder under the temporary directory for one test or one run,
// removed again with the files it holds.
#pragma once

#include <string>

class ScratchFolder {
public:
    // Named "<tag>_<process>_<attempt>": process numbers come back, and a
    // folder left by an earlier run that was ended by force is not taken over.
    explicit ScratchFolder(const char* tag);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Made() const { return made_; }
    // The full path, without a trailing backslash.
    const std::string& Path() const { return path_; }
    // A file in the folder.
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
    // A copy of `from` in the folder under `name`; false when it failed.
    bool Copy(const std::string& from, const std::string& name) const;
    // A file of these bytes in the folder; false when it was not all written.
    bool Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
    bool made_ = false;
};
