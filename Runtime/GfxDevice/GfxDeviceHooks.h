#pragma once
// What the device core asks of the code around it that lives elsewhere or
// comes later: the shell, the back-end factories, render textures, GPU
// fences and the shaders. Each owner installs its record at start-up (read
// the record, set its members, set it back); a null member takes the
// default noted beside it. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include "Runtime/Containers/dynamic_array.h"

class GfxDevice;
class GfxDeviceWorker;
class ThreadedStreamBuffer;
struct AsyncFence;
class GpuProgram;
class GpuProgramParameters;
class RenderTexture;
class ShaderPropertySheet;
struct CreateGpuProgramOutput;
struct GPUFenceInternals;
namespace Lumaq { struct SubPrograms; class SubProgram; }
class SharedMeshData;
struct SharedTextureData;
enum ShaderGpuProgramType : int;

struct GfxDeviceShellHooks
{
    // 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal. Null answers 0: no device.
    int (*getSelectedRenderingAPI)();
    // Once, at the end of device creation.
    void (*gfxInitedCallback)();
    // Presents a frame; the argument is the frame-statistics record.
    void (*presentContextCallback)(const void* frameStats);
    // The device's video memory in megabytes. Null answers 16.
    int (*getVideoMemoryMB)();
    // The device generation the shell reports. Null answers 0.
    int (*getDeviceGeneration)();
};
void SetGfxDeviceShellHooks(const GfxDeviceShellHooks& hooks);
const GfxDeviceShellHooks& GetGfxDeviceShellHooks();

struct GfxDeviceBackendHooks
{
    // Renderers 8, 11 and 17. Null makes the recording device.
    GfxDevice* (*createGLESDevice)(GfxDeviceRenderer renderer);
    // Null: no Metal device.
    GfxDevice* (*createMetalDevice)();
    // The back ends' programs (types 2 to 8, and 23 or 24). Null: none.
    GpuProgram* (*createGLESProgram)(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                     CreateGpuProgramOutput& output);
    GpuProgram* (*createMetalProgram)(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                      CreateGpuProgramOutput& output);
    // Runs one render-thread command on the Metal device (inside an
    // autorelease pool of its own). Null: commands run directly.
    bool (*runWorkerCommandInPool)(GfxDeviceWorker* worker, bool (GfxDeviceWorker::*command)(ThreadedStreamBuffer&),
                                   ThreadedStreamBuffer& queue);
};
void SetGfxDeviceBackendHooks(const GfxDeviceBackendHooks& hooks);
const GfxDeviceBackendHooks& GetGfxDeviceBackendHooks();

struct GfxDeviceTextureHooks
{
    // Null texture: the back buffer. Null member: the device's back-buffer
    // surfaces become the render target.
    void (*setActiveRenderTexture)(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
    void (*initializeRenderTextureMap)();
    void (*cleanupRenderTextureMap)();
    void (*reloadAllTextures)();
    void (*releaseAllRenderTextures)();
};
void SetGfxDeviceTextureHooks(const GfxDeviceTextureHooks& hooks);
const GfxDeviceTextureHooks& GetGfxDeviceTextureHooks();

// The process-wide GPU fence pool. Null members: there is no pool.
struct GPUFencePoolHooks
{
    void (*initialize)();
    void (*cleanup)();
    bool (*exists)();
    void (*clearCompletedFences)();
    // One reference of a fence's internals, taken by a command that names it
    // and dropped once the command ran. Null: fences are not counted.
    void (*retainFence)(GPUFenceInternals* fence);
    void (*releaseFence)(GPUFenceInternals* fence);
};
void SetGPUFencePoolHooks(const GPUFencePoolHooks& hooks);
const GPUFencePoolHooks& GetGPUFencePoolHooks();

struct GfxDeviceShaderHooks
{
    // Binds a texture under a name in the shared shader pass context. Null: nothing.
    void (*setSharedPassTexture)(const char* name, TextureID texture, TextureDimension dim);

    // Property sheets crossing the command stream. Null: a sheet counts as
    // empty and does not travel.
    int (*sheetPropertyCount)(const ShaderPropertySheet* sheet);
    size_t (*sheetSerializeSize)(const ShaderPropertySheet* sheet);
    void (*sheetSerializeTo)(const ShaderPropertySheet* sheet, uint8_t* destination);
    // Calls use with a temporary sheet over the serialized bytes.
    void (*useSerializedSheet)(uint8_t* bytes, size_t size, void (*use)(GfxDevice& device, const ShaderPropertySheet& sheet),
                               GfxDevice& device);
    void (*retainSheet)(const ShaderPropertySheet* sheet);
    // Destroys the sheet when the last reference goes.
    void (*releaseSheet)(const ShaderPropertySheet* sheet);
    // The GPU programs and parameter layouts of a shader pass's six stages.
    // Null: no stage has a program.
    void (*resolveSubPrograms)(const Lumaq::SubPrograms& programs, GpuProgram** gpuPrograms,
                               const GpuProgramParameters** parameters);
    // Deletes a sub-program the shader layer handed to the device, on the
    // thread that owns the device. Null: it is not deleted.
    void (*destroySubProgram)(Lumaq::SubProgram* subProgram);
    // Runs the built-in skinning kernel over the vertices, main thread.
    // Null: nothing is skinned.
    void (*dispatchComputeSkinning)(int kernel, int vertexCount, ComputeBufferID bones, ComputeBufferID source,
                                    ComputeBufferID skin, ComputeBufferID output);
};
void SetGfxDeviceShaderHooks(const GfxDeviceShaderHooks& hooks);
const GfxDeviceShaderHooks& GetGfxDeviceShaderHooks();

// The reference counts of the mesh and texture data that callers hand to the
// device. Any thread. Null: the reference is not dropped.
struct GfxDeviceSharedDataHooks
{
    void (*releaseSharedMeshData)(SharedMeshData* data);
    void (*releaseSharedTextureData)(SharedTextureData* data);
};
void SetGfxDeviceSharedDataHooks(const GfxDeviceSharedDataHooks& hooks);
const GfxDeviceSharedDataHooks& GetGfxDeviceSharedDataHooks();

// The asynchronous texture upload, which lives above the device: the bodies of
// the device's AsyncResourceUpload and SyncAsyncResourceUpload, run on the
// thread that owns the device. Null: there is nothing to upload.
struct GfxDeviceAsyncUploadHooks
{
    void (*asyncResourceUpload)(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID textureID);
    void (*syncAsyncResourceUpload)(GfxDevice& device, TextureID textureID, const AsyncFence& fence, int bufferSizeMB);
};
void SetGfxDeviceAsyncUploadHooks(const GfxDeviceAsyncUploadHooks& hooks);
const GfxDeviceAsyncUploadHooks& GetGfxDeviceAsyncUploadHooks();

// The calls above with their defaults.
void SetActiveRenderTexture(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags);
bool GPUFencePoolExists();
void DeleteSubProgram(Lumaq::SubProgram* subProgram);
