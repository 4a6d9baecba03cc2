#include "Builders.h"

std::string BuildSong(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

