// Stand-ins until the meta pass, the change hashes, the environment cube and
// the light extraction land (gia, gib): no lights, no sky, nothing rendered.
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/ExtractLights.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/GIHashes.h"
#include "Runtime/GI/GIObjectLookup.h"
#include "Runtime/GI/MetaPass.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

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

bool RenderAlbedoAndEmissive(int, int, const dynamic_array<AlbedoRendererObject>&, ColorRGBA32*, int, int,
                             GIRenderType, bool, const ChartMask*)
{
    return false;
}

bool RenderEmissive(int, int, const dynamic_array<AlbedoRendererObject>&, Geo::GeoFp16Texture::Pixel*, int, int,
                    GIRenderType, bool, const ChartMask*)
{
    return false;
}

MeshRenderer* GetRendererFromInstanceId(int instanceID)
{
    return dynamic_instanceID_cast<MeshRenderer>(instanceID);
}

Light* GetLightFromInstanceId(int instanceID)
{
    return dynamic_instanceID_cast<Light>(instanceID);
}

void Repaint() {}
