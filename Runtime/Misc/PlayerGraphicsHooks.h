#pragma once
// What the player's start-up and clean-up ask of the graphics subsystems:
// render buffers, frame timing, shaders and materials, mesh vertex formats,
// graphics settings and the skybox. Each owner installs its members at its
// start-up; a null member is skipped and a null query answers false, so the
// player starts and stops without graphics code. Main thread only.

struct PlayerGraphicsHooks
{
    // Textures: the render-buffer manager.
    void (*initRenderBufferManager)();
    // Releases every temporary render buffer (while all objects are deleted).
    void (*cleanupRenderBuffers)();
    void (*releaseRenderBufferManager)();

    // Graphics device core.
    void (*initScalableBufferManager)();
    void (*initFrameTimingManager)();
    void (*releaseFrameTimingManager)();

    // Shaders and materials.
    // The shader system and the shader pass context.
    void (*initializeShaders)();
    void (*loadDefaultShaders)();
    void (*updateGlobalShaderProperties)(float time);
    void (*cleanupShaders)();
    void (*cleanupShaderPassContext)();
    void (*grabPassesDidClearAllTempRenderTextures)();
    // Clears the properties of every material that still exists.
    void (*clearMaterialProperties)();

    // Meshes.
    void (*initializeMeshVertexFormatManager)();
    void (*cleanupMeshVertexFormatManager)();

    // Cameras and render loops: the graphics settings.
    bool (*graphicsSettingsExist)();
    void (*warmupPreloadedShaders)();
    void (*initShaderDefines)();

    // Lighting.
    void (*releaseSkyboxVertexBuffers)();

    // The text-rendering module's clean-up, when that module is present.
    void (*textRenderingCleanup)();
};

void SetPlayerGraphicsHooks(const PlayerGraphicsHooks& hooks);
// Members may be null.
const PlayerGraphicsHooks& GetPlayerGraphicsHooks();

