// Stand-ins until the change hashes, the environment cube and the light
// extraction land (gib): no lights, no sky.
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/ExtractLights.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/GIHashes.h"
#include "Runtime/Shaders/Material.h"

int ExtractLightsForRuntime(dynamic_array<Light*>&)
{
    return 0;
}

Hash128 ComputeLightHash(const Light&)
{
    return Hash128();
}

Hash128 ComputeEnvironmentLightingHash()
{
    return Hash128();
}

bool GenerateEnvironmentData(int, float*)
{
    return false;
}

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
