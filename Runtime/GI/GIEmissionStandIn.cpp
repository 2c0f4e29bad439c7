// Stand-in until the change hashes' source lands (gib): delete this file then.
#include "Runtime/GI/GIHashes.h"

#include "Runtime/Shaders/Material.h"

namespace gi
{
bool HasBakedEmissive(Material& material)
{
    return (material.GetLightmapFlags() & 6u) == 2u;
}

bool HasRealtimeEmissive(Material& material)
{
    return (material.GetLightmapFlags() & 5u) == 1u;
}
} // namespace gi
