// Installs the mesh layer's side of the seams below it at start-up: the
// player's graphics start-up and clean-up resolve and forget the default
// vertex formats, the device's dynamic batching transforms vertices
// through the mesh layer's routines, the device drops references of mesh
// data, and the player registers the mesh class.
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallMeshLayerHooks(void*);

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterMeshClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_Mesh();
}

RegisterRuntimeInitializeAndCleanup s_MeshHooksRegistration(&InstallMeshLayerHooks, nullptr, 0);
} // namespace

void InstallMeshLayerHooks(void*)
{
    PlayerGraphicsHooks player = GetPlayerGraphicsHooks();
    player.initializeMeshVertexFormatManager = &InitializeMeshVertexFormatManager;
    player.cleanupMeshVertexFormatManager = &CleanupMeshVertexFormatManager;
    SetPlayerGraphicsHooks(player);

    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterMeshClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterMeshClasses;
    SetPlayerStartupHooks(startup);

    VertexTransformHooks transform = GetVertexTransformHooks();
    transform.transformVerticesStrided = &TransformVerticesStridedARM;
    SetVertexTransformHooks(transform);

    GfxDeviceSharedDataHooks shared = GetGfxDeviceSharedDataHooks();
    shared.releaseSharedMeshData = [](SharedMeshData* data) { data->Release(); };
    SetGfxDeviceSharedDataHooks(shared);
}
