#include "platform/Path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {

std::string ProgramFolderOverride;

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

} // namespace

std::string NativePath(const std::string& gamePath)
{
    std::string path = gamePath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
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
    // Named after the process: two games sharing one user folder must not write into each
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
