#include "Builders.h"

std::string BuildFont(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

