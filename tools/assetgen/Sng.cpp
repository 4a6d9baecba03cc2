#include "Builders.h"

std::string BuildSng(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

