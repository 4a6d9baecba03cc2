// One builder per kind of the manifest. Each writes the file OutPath and answers an empty text,
// or answers what went wrong.
#pragma once
#include <functional>
#include <string>

#include "Manifest.h"

struct TBuildContext {
    std::string ContentDir; // content/
    std::string OutPath;    // the output file to write
};

std::string BuildPicture(const TBuildContext& context, const TManifestEntry& entry);
std::string BuildDrawn(const TBuildContext& context, const TManifestEntry& entry);
std::string BuildFont(const TBuildContext& context, const TManifestEntry& entry);
std::string BuildSound(const TBuildContext& context, const TManifestEntry& entry);
std::string BuildVoice(const TBuildContext& context, const TManifestEntry& entry);
std::string BuildText(const TBuildContext& context, const TManifestEntry& entry);
std::string BuildSng(const TBuildContext& context, const TManifestEntry& entry);
std::string BuildSong(const TBuildContext& context, const TManifestEntry& entry);

// The desktop's icon: the SVG drawn with its shape kept into a transparent square of size x size
// pixels, written as a PNG file; answers "" or what went wrong.
std::string RenderIcon(const std::string& svgPath, int size, const std::string& pngPath);

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
// Writes the whole file; answers "" or why not.
std::string WriteWholeFile(const std::string& path, const std::string& bytes);

// Turns the text of the entry's source into the output bytes: (source text, source path for
// messages, output) -> "" or what is wrong.
using TCompiler = std::function<std::string(const std::string&, const std::string&, std::string&)>;
// Reads the entry's source, compiles it and writes the output.
std::string BuildFromSource(const TBuildContext& context, const TManifestEntry& entry, const TCompiler& compile);
