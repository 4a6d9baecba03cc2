// A fresh folder under /tmp for one test, removed with everything in it afterwards.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

class TTempFolder {
public:
    TTempFolder()
    {
        char pattern[] = "/tmp/lmv_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        Path = made ? made : "";
    }
    ~TTempFolder()
    {
        if (!Path.empty())
            std::system(("rm -rf '" + Path + "'").c_str());
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::string File(const std::string& name) const { return Path + "/" + name; }

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream out(File(name), std::ios::binary);
        out << text;
    }

    // The file's bytes; empty when it does not exist.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    bool Exists(const std::string& name) const
    {
        std::ifstream in(File(name));
        return in.good();
    }

    std::string Path;
};

// The names in a folder, to see what a write left behind.
inline std::set<std::string> FolderEntries(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}
