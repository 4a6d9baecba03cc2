// The data the executable carries, embedded from the generated data tree.
#include "platform/Resource.h"

#include <strings.h>

#include "Resourcetable.inc"

const TProgramResource* FindProgramResource(const char* type, const char* name)
{
    for (const TProgramResource& resource : ProgramResources) {
        if (resource.Data && strcasecmp(resource.Type, type) == 0 && strcasecmp(resource.Name, name) == 0)
            return &resource;
    }
    return nullptr;
}
