/*
 * Reads and writes whole files as binary strings and gives source-based builders their common
 * path. BuildFromSource loads the source, hands its text to the compile callback and writes the
 * result, so a failed read or compile leaves the output file untouched.
 */
#include "Builders.h"

#include <fstream>
#include <sstream>

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

std::string WriteWholeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // Closing first brings late write errors into the stream state tested below.
    out.close();
    return out ? "" : path + ": cannot be written";
}

std::string BuildFromSource(const TBuildContext& context, const TManifestEntry& entry, const TCompiler& compile)
{
    const std::string sourcePath = context.ContentDir + "/" + entry.Source;
    std::string text;
    if (!ReadWholeFile(sourcePath, text))
        return sourcePath + ": cannot be read";
    std::string bytes;
    std::string error = compile(text, sourcePath, bytes);
    if (!error.empty())
        return error;
    return WriteWholeFile(context.OutPath, bytes);
}
