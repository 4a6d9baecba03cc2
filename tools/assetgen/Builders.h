// One builder per kind of the manifest. Each writes the file OutPath and answers an empty text,
// or answers what went wrong.
#pragma once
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
