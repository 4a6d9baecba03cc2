#include "Builders.h"

std::string BuildPicture(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

std::string BuildDrawn(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

