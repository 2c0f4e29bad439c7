// Installs the mesh layer's side of the seams below it at start-up: the
// player's graphics start-up and clean-up resolve and forget the default
// vertex formats, and the device's dynamic batching transforms vertices
// through the mesh layer's routines.
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallMeshLayerHooks(void*);

namespace
{
RegisterRuntimeInitializeAndCleanup s_MeshHooksRegistration(&InstallMeshLayerHooks, nullptr, 0);
} // namespace

void InstallMeshLayerHooks(void*)
{
    PlayerGraphicsHooks player = GetPlayerGraphicsHooks();
    player.initializeMeshVertexFormatManager = &InitializeMeshVertexFormatManager;
    player.cleanupMeshVertexFormatManager = &CleanupMeshVertexFormatManager;
    SetPlayerGraphicsHooks(player);

    VertexTransformHooks transform = GetVertexTransformHooks();
    transform.transformVerticesStrided = &TransformVerticesStridedARM;
    SetVertexTransformHooks(transform);
}
