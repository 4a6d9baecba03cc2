#include "Builders.h"

std::string BuildText(const TBuildContext&, const TManifestEntry&)
{
    return "this kind is not built yet";
}

