#include "platform/Path.h"

#include <dirent.h>
#include <pwd.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string ProgramFolderOverride;
std::string InstalledData;

// Where the install step puts the data, seen from the executable's folder (bin/).
const char* const InstalledDataBelowBin = "../share/lmv_sht";
const char* const GameName = "lmv_sht";

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name but for case; empty when there is none.
std::string FindCaseInsensitive(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsFolder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Slashed(const std::string& gamePath)
{
    std::string path = gamePath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::string MendCase(const std::string& path)
{
    if (path.empty() || Exists(path))
        return path;

    // Walk the components, mending the case of each one that is not found as written; once one
    // matches nothing, the rest cannot exist either and keep their spelling.
    std::string result = path[0] == '/' ? "/" : "";
    bool resolving = true;
    size_t pos = 0;
    while (pos < path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty())
            continue;
        std::string candidate = JoinPath(result, part);
        if (resolving && !Exists(candidate)) {
            std::string match = FindCaseInsensitive(result, part);
            if (match.empty())
                resolving = false;
            else
                candidate = JoinPath(result, match);
        }
        result = candidate;
    }
    if (path.back() == '/' && result.back() != '/')
        result += '/';
    return result;
}

// The part of a path below the program's folder ("user/config.ini"), relative paths being in it
// too; empty for a path elsewhere.
std::string BelowProgramFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return path;
    std::string folder = ProgramFolder();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    size_t start = folder.size();
    if (path.compare(0, start, folder) != 0)
        return std::string();
    while (start < path.size() && path[start] == '/')
        start++;
    return path.substr(start);
}

// $XDG_DATA_HOME/lmv_sht, else ~/.local/share/lmv_sht; a relative XDG_DATA_HOME is to be ignored.
std::string PlayerFolder()
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return JoinPath(dataHome, GameName);
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return std::string();
    return JoinPath(JoinPath(home, ".local/share"), GameName);
}

}  // namespace

std::string NativePath(const std::string& gamePath)
{
    const std::string path = MendCase(Slashed(gamePath));
    if (InstalledData.empty() || path.empty() || Exists(path))
        return path;
    const std::string below = BelowProgramFolder(path);
    if (below.empty())
        return path;
    const std::string installed = MendCase(JoinPath(InstalledData, below));
    return Exists(installed) ? installed : path;
}

std::string ProgramFolder()
{
    if (!ProgramFolderOverride.empty())
        return ProgramFolderOverride;
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return ".";
    buffer[n] = 0;
    std::string folder = ExtractFileDir(buffer);
    return folder.empty() ? "/" : folder;
}

void SetProgramFolder(const std::string& folder) { ProgramFolderOverride = folder; }

bool EnterGameFolders(const std::string& executableFolder, std::string& error)
{
    // Decided by the data alone, not by what is writable: root may write under any prefix.
    if (IsFolder(JoinPath(executableFolder, "bmp")))
        return true;
    char data[PATH_MAX];
    if (!realpath(JoinPath(executableFolder, InstalledDataBelowBin).c_str(), data) ||
        !IsFolder(JoinPath(data, "bmp")))
        return true;

    const std::string folder = PlayerFolder();
    if (folder.empty()) {
        error = "No home folder to keep the settings, scores and replays in";
        return false;
    }
    // Made before the fallback is on, so that nothing of it can resolve into the installed data.
    SetInstalledDataFolder("");
    if (!ForceDirectories(JoinPath(folder, "user")) || chdir(folder.c_str()) != 0) {
        error = "Cannot make the folder " + folder + " for the settings, scores and replays: " +
                std::strerror(errno);
        return false;
    }
    SetProgramFolder(folder);
    SetInstalledDataFolder(data);
    return true;
}

std::string InstalledDataFolder() { return InstalledData; }

void SetInstalledDataFolder(const std::string& folder) { InstalledData = folder; }

std::string ExtractFileDir(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash);
}

bool ForceDirectories(const std::string& folder)
{
    if (folder.empty())
        return true;
    std::string path = NativePath(folder);
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = ExtractFileDir(path);
    if (!parent.empty() && parent != path && !ForceDirectories(parent))
        return false;
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    // Departs: Named after the process: two games sharing one user folder must not write into each
    // other's half-written file.
    std::string temp = path + "." + std::to_string(getpid()) + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}
