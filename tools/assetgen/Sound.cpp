#include "Builders.h"

std::string BuildSound(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

std::string BuildVoice(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

