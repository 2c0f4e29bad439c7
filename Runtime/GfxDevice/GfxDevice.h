#pragma once
// The one abstract graphics device every part of the engine draws through,
// and the state that is the same for every graphics API: built-in shader
// values, the world, view and projection matrices, the active render-target
// description, statistics, render-pass emulation, the dynamic vertex buffer
// and the default vertex buffers. Back ends derive and fill the pure
// operations. One thread drives a device at a time (Concurrency notes on
// the operations that differ).

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/UniqueIDGenerator.h"

#include <pthread.h>
#include <vector>

class DrawImmediate;
struct AsyncFence;
class ImageReference;
struct VorlaRenderingExtCustomBlitParams;
struct VorlaRenderingExtTextureUpdateParams;
struct GfxStateObjectMaps;
class DynamicVBO;
class GfxTimerQuery;
class GpuProgram;
class GpuProgramParameters;
struct GPUFenceInternals;
struct CreateGpuProgramOutput;
// The bone matrices of a compute-skinned mesh, 64 bytes each.
typedef GfxBuffer ComputeSkinPoseBuffer;
struct VertexChannelsInfo;
namespace ScalableBufferManagerData { struct FrameData; }
namespace Lumaq { struct SubPrograms; class SubProgram; }
class SharedMeshData;
struct SharedTextureData;
class ShaderPropertySheet;

// What StoreContextData copies out of a device and ApplyContextData puts back.
struct GfxContextData
{
    BuiltinShaderParamValues builtinParamValues;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    bool worldViewMatrixStale;
    bool insideFrame;
    int32_t activeCubemapFace;
    int32_t activeMipLevel;
    int32_t activeDepthSlice;
    int32_t stereoActiveEye;
    int32_t singlePassStereo;
    uint32_t singlePassStereoEyeMask;
    bool invertProjectionMatrix;
    bool userBackfaceMode;
    int32_t forceCullMode;
    float globalDepthBiasFactor;
    float globalDepthBiasUnits;
};

enum ShaderGpuProgramType : int;

class GfxDevice
{
public:
    enum PresentMode
    {
        kPresentBeforeUpdate = 0,
        kPresentAfterDraw = 1,
    };

    struct SubPassActions
    {
        dynamic_array<uint8_t> colorLoadActions;
        dynamic_array<uint8_t> colorStoreActions;
        int32_t depthLoadAction = kGfxRTLoadActionLoad;
        int32_t depthStoreAction = kGfxRTStoreActionStore;
    };

    explicit GfxDevice(MemLabelId label);
    virtual ~GfxDevice();

    // Never reused in the process: what a device made (its state objects)
    // can be told apart from what a device made before it at the same address.
    uint64_t GetInstanceSerial() const { return m_InstanceSerial; }

    // State.
    virtual void InvalidateState();
    virtual void BeforePluginRender();
    virtual void AfterPluginRender();
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetActiveTier(GraphicsTier tier);
    virtual void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }
    virtual void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void RenderTargetBarrier() {}
    virtual int GetNumGraphicsJobs(unsigned long) { return 1; }
    virtual int GetMinimumNodesPerGraphicsJob() { return 128; }
    // One state object per distinct description (compared byte for byte,
    // padding included) for the device's life; the base interns copies.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state);
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state);
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state);
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state);
    // Bind objects this device made; the base keeps no render state.
    virtual void SetBlendState(const DeviceBlendState*) {}
    virtual void SetRasterState(const DeviceRasterState*) {}
    virtual void SetDepthState(const DeviceDepthState*) {}
    virtual void SetStencilState(const DeviceStencilState*, int) {}
    virtual void SetStencilRefWhenStencilWasSkipped(int ref) { m_StencilRefWhenSkipped = ref; }
    int GetStencilRefWhenStencilWasSkipped() const { return m_StencilRefWhenSkipped; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(CullMode mode) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // Matrices.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual void SetSinglePassStereoEyeMask(uint32_t mask) { m_SinglePassStereoEyeMask = mask; }
    // The per-eye forms go to the single-pass stereo extension.
    virtual void UpdateStereoViewProjectionMatrix(MonoOrStereoscopicEye eye);
    virtual void SetStereoMatrix(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix);
    virtual void GetStereoMatrix(MonoOrStereoscopicEye eye, int param, Matrix4x4f& out);
    virtual void SetStereoViewport(StereoscopicEye eye, const RectT<int>& rect);
    // Left then right.
    virtual void SetStereoScissorRects(const RectT<int>* rects);
    virtual void SetStereoConstantBuffers(int, int, int, unsigned long) {}
    virtual void SaveStereoConstants();
    virtual void RestoreStereoConstants();
    virtual void SetStereoTarget(StereoscopicEye) {}
    virtual void EndStereoEye(StereoscopicEye) {}
    // Only a change of mode reaches the extension.
    virtual void SetSinglePassStereo(SinglePassStereo mode);
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const;
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_ProjectionMatrix; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const;
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLDepth, bool invertY) const;
    virtual void SetBackfaceMode(bool backface) = 0;
    virtual void SetViewport(const RectT<int>& rect) = 0;
    virtual RectT<int> GetViewport() const = 0;
    virtual RectT<int> GetPlatformAdjustedViewport() const { return GetViewport(); }
    virtual void SetScissorRect(const RectT<int>& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectT<int> GetScissorRect() const = 0;

    virtual void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) = 0;
    // Samplers travel with the textures unless a back end says otherwise.
    virtual void SetSamplers(ShaderType, int, const GfxSamplerParam*) {}
    // The sampler state of one texture; the base keeps none.
    virtual void SetTextureSamplingParams(TextureID, const GfxTextureSamplingParams&) {}

    // Programs.
    virtual GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                         CreateGpuProgramOutput& output);
    virtual void DestroyGpuProgram(const GpuProgram* program);
    virtual void SetShadersMainThread(const Lumaq::SubPrograms& programs, const ShaderPropertySheet* local,
                                      const ShaderPropertySheet* global) = 0;
    // The sheet's values reach the bound programs; the base has none.
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet&) {}
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) { SetShaderPropertiesCopied(sheet); }
    // Whether a program of the stage is bound; the base binds none.
    virtual bool IsShaderActive(ShaderType) const { return false; }
    // Deletes the shader layer's sub-program and its GPU program (on the
    // render thread in the threaded modes).
    virtual void DestroySubProgram(Lumaq::SubProgram* subProgram) = 0;
    virtual void UpdateConstantBuffer(CbKey, const void*, unsigned long) {}
    virtual void AdjustInstancingConstantBufferBindings(const CbKey*, const CbKey*, unsigned long, uint32_t) {}
    // A temporary 16-byte aligned block of the requested size per buffer.
    virtual void MapConstantBuffers(void** blocks, const CbKey* keys, unsigned long* sizes, unsigned long count);
    // Completes the fence when set, hands each block to UpdateConstantBuffer and frees it.
    virtual void UnmapConstantBuffers(JobFence& fence, void** blocks, const CbKey* keys, unsigned long* sizes,
                                      unsigned long count);

    // Buffers and draws.
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags flags) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags) = 0;
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) { return nullptr; }
    // The buffer (possibly null with zero-stride support) and its stride in bytes.
    virtual GfxBuffer* GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, size_t vertexCount, uint32_t& stride);
    virtual void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                             ShaderChannelMask channels);
    virtual void DrawNullGeometry(GfxPrimitiveType, int, int) {}
    virtual void DrawIndexedNullGeometry(GfxPrimitiveType, GfxBuffer*, int, int, int) {}
    // Draws whose counts a compute buffer holds (arguments at the byte offset).
    virtual void DrawBuffersIndirect(GfxBuffer* /*indexBuffer*/, const VertexStreamSource* /*streams*/, int /*streamCount*/,
                                     VertexDeclaration* /*declaration*/, ShaderChannelMask /*channels*/,
                                     GfxPrimitiveType /*topology*/, ComputeBufferID /*arguments*/, unsigned int /*offset*/) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, unsigned int) {}
    virtual void DrawIndexedNullGeometryIndirect(GfxPrimitiveType, GfxBuffer*, ComputeBufferID, unsigned int) {}
    virtual void ScheduleGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                              unsigned count);
    // The jobs start once dependsOn is done, so a job that would wait for it
    // first holds no worker meanwhile. The threaded client cannot pass the
    // fence to the render thread and schedules at once: a job still waits
    // for the work it needs itself.
    virtual void ScheduleGeometryJobsDependsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                                     unsigned count, const JobFence& dependsOn);
    // For jobs smaller than a worker's wake-up: the writes begin as above and
    // each job runs on the calling thread before this returns, so putting
    // its fence only ends the writes.
    virtual void RunGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                         unsigned count);
    virtual void ScheduleDynamicVBOGeometryJobsInternal(DynamicVBOGeometryJobFunc function,
                                                        DynamicVBOGeometryJobCleanupFunc cleanup,
                                                        DynamicVBOGeometryJobScheduledFunc onScheduled,
                                                        DynamicVBOGeometryJobData* data, unsigned count,
                                                        GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle);
    // Only an id this device handed out and has not retired.
    virtual void PutGeometryJobFence(UniqueSmallID id);
    // Puts every geometry-job fence and the dynamic-buffer batch's, and retires every id.
    virtual void EndGeometryJobFrame();
    // Waits for every recorded asynchronous job, newest first.
    virtual void EndAsyncJobFrame();
    virtual void AddSetPassStat() { m_Stats.AddSetPass(); }
    // Any thread: drop one reference of shared CPU data; the last one frees
    // it. The threaded client drops it once the render thread has used it.
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    virtual void ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* arg);

    // One dynamic batch of meshes transformed on the CPU into a chunk; the
    // batch is active only when the chunk was granted.
    virtual void BeginDynamicBatching(ShaderChannelMask channels, ShaderChannelMask availableChannels, uint32_t stride,
                                      VertexDeclaration* declaration, size_t maxVertices, size_t maxIndices,
                                      GfxPrimitiveType primitive);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                  GfxTransformVerticesFlags flags, uint32_t extra);
    virtual void EndDynamicBatching(TransformType transformType);

    // Immediate drawing (draw flags 0).
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int set, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType primitive, ShaderChannelMask channels);
    virtual void ImmediateEnd();

    // Render surfaces.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                         int depth, TextureDimension dim, RenderTextureFormat format,
                                                         uint32_t createFlags);
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                         int depth, TextureDimension dim, DepthBufferFormat format,
                                                         uint32_t createFlags);
    virtual void DestroyRenderSurface(RenderSurfaceHandle& handle);
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}
    virtual void IgnoreNextUnresolveOnCurrentRenderTarget() {}
    virtual void IgnoreNextUnresolveOnRS(RenderSurfaceHandle) {}
    virtual void DiscardContents(RenderSurfaceHandle& handle) = 0;
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetActiveRenderTargets(RenderSurfaceHandle (&color)[kMaxSupportedRenderTargets],
                                       RenderSurfaceHandle& depth) const;
    virtual int GetActiveRenderSurfaceWidth() const;
    virtual int GetActiveRenderSurfaceHeight() const;
    virtual bool IsRenderingToBackBuffer() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual void SetScalableBufferFrameData(ScalableBufferManagerData::FrameData*) {}
    virtual size_t RenderSurfaceStructMemorySize(bool colorSurface) = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool colorSurface);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) = 0;
    // Moves into or out of fast memory; the base has none.
    virtual void SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase*, bool /*copyContents*/) {}
    virtual void SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase*, bool /*copyContents*/) {}
    virtual void SwitchColorRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase*, SurfaceUsage, FastMemoryFlags,
                                                                bool /*copyContents*/, float /*residency*/) {}
    virtual void SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase*, bool, SurfaceUsage,
                                                                FastMemoryFlags, bool /*copyContents*/,
                                                                float /*residency*/) {}
    virtual void ResizeRenderSurface(RenderSurfaceBase*, float, float) {}
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase*, TextureID) {}
    virtual bool IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat, DepthBufferFormat);
    virtual void SetSurfaceFlags(RenderSurfaceHandle, uint32_t) {}
    virtual RenderSurfaceBase* CreateRenderSurfaceWrapper() { return nullptr; }
    virtual void UpdateRenderSurfaceWrapper(RenderSurfaceHandle& handle, RenderSurfaceBase* surface, DepthBufferFormat)
    {
        handle.object = surface;
    }
    virtual void CleanupRenderSurfaceWrapper(RenderSurfaceHandle& handle) { handle.Reset(); }

    // Textures.
    // Any thread: ids are never reused; the first is 11.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID) {}
    virtual void RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim);
    virtual void UnregisterNativeTexture(TextureID id);
    virtual void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width,
                                 int height, GraphicsFormat format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                        int width, int height, GraphicsFormat format) = 0;
    virtual void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                   GraphicsFormat format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                                 GraphicsFormat format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID id) = 0;
    virtual void UploadTexture2DArray(TextureID, const uint8_t*, size_t, int, int, int, GraphicsFormat, int, uint32_t) {}
    virtual void UploadTextureCubeArray(TextureID, const uint8_t*, size_t, int, int, GraphicsFormat, int, uint32_t) {}
    virtual void GenerateRenderSurfaceMips(RenderSurfaceBase*) {}
    virtual void CopyTexture(TextureID, TextureID) {}
    // (source, element, mip, mip count, destination, element, mip, mip count).
    virtual void CopyTexture(TextureID, int, int, int, TextureID, int, int, int) {}
    // (source, element, mip, mip count, x, y, width, height, destination,
    // element, mip, mip count, x, y).
    virtual void CopyTexture(TextureID, int, int, int, int, int, int, int, TextureID, int, int, int, int, int) {}
    // Tile width and height of a sparse texture.
    virtual void CreateSparseTexture(TextureID, int, int, GraphicsFormat, int, int& tileWidth, int& tileHeight)
    {
        tileWidth = 1;
        tileHeight = 1;
    }
    virtual void UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, int, int) {}

    // Frames.
    virtual PresentMode GetPresentMode() = 0;
    virtual void CommitVertexDecls() {}
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrame(ShaderChannelMask) { PresentFrame(); }
    virtual void SwapDynamicVBOBuffers(uint32_t frame);
    virtual bool IsValidState() { return true; }
    virtual bool HandleInvalidState() { return true; }
    virtual void Flush() {}
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}
    // Width x height RGBA8 pixels of the back buffer from (x, y).
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) = 0;
    // Width x height pixels of the active target from (x, y) into the image
    // at (destX, destY), converted to its format. The base reads nothing.
    virtual bool ReadbackImage(ImageReference&, int, int, int, int, int, int) { return false; }
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                       int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall() {}
    virtual void SetActiveContext(void*) {}

    // Statistics.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats() {}
    virtual void SetGlobalDepthBias(float factor, float units);
    virtual void GetGlobalDepthBias(float& factor, float& units) const;

    virtual GfxTimerQuery* CreateTimerQuery() { return nullptr; }
    virtual void DeleteTimerQuery(GfxTimerQuery*) {}
    virtual void BeginTimerQueries() {}
    virtual void EndTimerQueries() {}
    virtual bool TimerQueriesIsActive() { return false; }
    virtual void SetTextureName(TextureID, const char*) {}
    // The asynchronous texture upload's per-frame step on the thread that owns
    // the device (the threaded client records it); returns after the upload of
    // `textureID` (0: none).
    virtual void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID textureID);
    // Repeats 2 ms steps and waits for the active read until the fence completes.
    virtual void SyncAsyncResourceUpload(TextureID textureID, const AsyncFence& fence, int bufferSizeMB);
    virtual void SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}
    virtual void SetBufferName(GfxBuffer*, const char*) {}
    virtual void SetGpuProgramName(GpuProgram*, const char*) {}
    virtual void SetComputeProgramName(ComputeProgramHandle, const char*) {}

    virtual RenderTextureFormat GetDefaultRTFormat() const { return kRTFormatARGB32; }
    virtual RenderTextureFormat GetDefaultHDRRTFormat() const { return kRTFormatARGBHalf; }
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual intptr_t GetNativeTexturePointer(TextureID) { return 0; }
    virtual void* GetNativeBufferPointer(GfxBuffer*) { return nullptr; }
    virtual void* GetNativeRenderSurfacePointer(RenderSurfaceBase* surface) { return surface; }
    // Calls the callback at once with the event id and data.
    virtual void InsertCustomMarkerCallbackAndData(void (*callback)(int, void*), int eventID, void* data, unsigned long)
    {
        callback(eventID, data);
    }
    virtual void InsertCustomMarkerCallback(void (*callback)(int), int eventID);
    // A native plug-in rewrites a texture's level 0 (events 7 and 8 around it).
    virtual void InsertPluginTextureUpdateCallback(void (*)(int, void*), VorlaRenderingExtTextureUpdateParams&) {}
    // A native plug-in's blit: the callback gets event 6 and the parameters.
    virtual void InsertCustomBlitCallbackAndData(void (*callback)(int, void*), VorlaRenderingExtCustomBlitParams& params);
    // Native plug-ins' render events for the id, on the real device's thread.
    virtual void InsertCustomMarker(int eventID);

    // Any thread: the first id is 1.
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID) {}
    virtual void SetComputeBufferData(GfxBuffer*, const void*, unsigned long, unsigned long) {}
    virtual void GetComputeBufferData(GfxBuffer*, void*, unsigned long, unsigned long) {}
    virtual void SetComputeBufferCounterValue(GfxBuffer*, uint32_t) {}
    virtual void CopyComputeBufferCount(GfxBuffer*, GfxBuffer*, uint32_t) {}
    virtual void SetRandomWriteTargetTexture(int, TextureID) {}
    virtual void SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() const { return false; }
    // Compute programs and their resources; the base makes no program.
    virtual ComputeProgramHandle CreateComputeProgram(const unsigned char*, unsigned long) { return ComputeProgramHandle(); }
    virtual void DestroyComputeProgram(ComputeProgramHandle&) {}
    virtual void ResolveComputeProgramResources(ComputeProgramHandle, ComputeShaderKernel&, dynamic_array<ComputeShaderCB>&,
                                                dynamic_array<ComputeShaderParam>&, bool) {}
    virtual void CreateComputeConstantBuffers(unsigned int, const unsigned int*, ConstantBufferHandle*) {}
    virtual void DestroyComputeConstantBuffers(unsigned int, ConstantBufferHandle*) {}
    virtual void SetComputeUniform(ComputeProgramHandle, ComputeShaderParam&, unsigned long, const void*) {}
    // count, handles, dirty mask, data size, data, sizes, offsets, bind points.
    virtual void UpdateComputeConstantBuffers(unsigned int, ConstantBufferHandle*, unsigned int, unsigned long,
                                              const unsigned char*, const unsigned int*, const unsigned int*, const int*) {}
    // Textures (ids, dimensions, bind values, sampler values), buffers (ids,
    // bind points, counters) and random-write targets (ids, bind values, counters).
    virtual void UpdateComputeResources(unsigned int, const TextureID*, const TextureDimension*, const int*,
                                        const unsigned int*, unsigned int, const ComputeBufferID*, const int*,
                                        const ComputeBufferCounter*, unsigned int, const ComputeBufferID*, const int*,
                                        const ComputeBufferCounter*) {}
    virtual void SetComputeProgram(ComputeProgramHandle) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle, unsigned int, unsigned int, unsigned int) {}
    // Group counts from the arguments buffer at the byte offset.
    virtual void DispatchComputeProgram(ComputeProgramHandle, ComputeBufferID, unsigned int) {}
    virtual void SetTargetQueueType(ComputeQueueType) {}

    // GPU skinning; the base has none.
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, SkinMeshInfo*) {}
    // Skins with the built-in compute shader: positions, with normals
    // (channel 1) and tangents (channel 7) when asked; other channel sets
    // are not skinned. The pose buffer holds the bone matrices.
    virtual void ComputeSkinning(const VertexStreamSource& source, GfxBuffer* skin, ComputeSkinPoseBuffer* pose,
                                 GfxBuffer* output, int vertexCount, int bonesPerVertex, ShaderChannelMask channels);
    // Waits for the job that fills the matrices, writes them (64 bytes each)
    // into the pose buffer and frees the info.
    virtual void UpdateComputeSkinPoseBuffer(ComputeSkinPoseBuffer* pose, SkinMeshInfo* info);
    // source stream, skin buffer, pose buffer, destination, vertex count,
    // bones per vertex, channels, flush.
    virtual void SkinOnGPU(const VertexStreamSource&, GfxBuffer*, GPUSkinPoseBuffer*, GfxBuffer*, int, int, ShaderChannelMask,
                           bool) {}

    virtual int GetMultiGPUCount() { return 1; }
    virtual int GetCurrentGPU() { return 0; }
    virtual bool ActivateDisplay(uint32_t) { return false; }
    // Later draws and the back-buffer surfaces go to the display.
    virtual bool SetDisplayTarget(uint32_t) { return false; }

    virtual void StoreContextData(GfxContextData* data) const;
    virtual void ApplyContextData(GfxContextData* data);
    virtual void CopyContextDataFrom(const GfxDevice* other);

    // True (the base) when jobs synchronise at the end of the frame.
    virtual bool ShouldJobsSyncAtEndOfFrame() const { return true; }
    virtual void UpdateDeviceThreadID(pthread_t) {}
    // Waits for the fence (without clearing it), then runs the function once
    // per scratch record with this device set in it, each followed by the
    // record's ThreadedCleanup.
    virtual void ExecuteAsync(int count, GfxDeviceAsyncCommand::Function function,
                              GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* arg,
                              const JobFence& fence);
    virtual void CreateGPUFence(GPUFenceInternals*, int) {}
    virtual void WaitOnGPUFence(GPUFenceInternals*, int) {}

protected:
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    virtual void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) = 0;
    virtual bool HasGPUFencePassedImpl(void*) const { return true; }
    virtual void ReleaseGPUFenceImpl(void*) const {}
    virtual void BeginRenderPassImpl(const RenderPassSetup& setup);
    virtual void NextSubPassImpl();
    virtual void EndRenderPassImpl() {}

public:
    // With the index stride of the index buffer (2 without one).
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     ShaderChannelMask channels);
    // False only in single-pass stereo mode 1 for an eye outside the mask.
    bool ShouldIssueDrawCall(int eye, uint32_t targetEyeMask, int swapEyes) const;
    uint32_t GetSinglePassStereoEyeMask() const { return m_SinglePassStereoEyeMask; }
    void SetSinglePassStereoMode(int mode) { m_SinglePassStereo = mode; }
    int GetSinglePassStereoMode() const { return m_SinglePassStereo; }
    RectT<int> GetStereoViewport(StereoscopicEye eye) const { return m_SinglePassStereoSupport.GetStereoViewport(eye); }
    void SetCopyMonoTransformsToStereo(bool copy) { m_SinglePassStereoSupport.SetCopyMonoTransformsToStereo(copy); }
    SinglePassStereoSupportExt& GetSinglePassStereoSupport() { return m_SinglePassStereoSupport; }
    // Raised whenever the single-pass mode changes; back ends clear it when they apply the viewport.
    bool IsViewportChanged() const { return m_ViewportChanged; }
    void SetViewportChanged(bool changed) { m_ViewportChanged = changed; }

    // Other subsystems register here; nothing in the device invokes them.
    static CallbackArray InitializeGfxDeviceResourcesCallbacks;
    static CallbackArray CleanupGfxDeviceResourcesCallbacks;

    // Made on first use under a process-wide lock.
    DynamicVBO& GetDynamicVBO();
    void DeleteDynamicVBO();
    void CreateDefaultVertexBuffers();
    // Back ends call this when they shut down: frees the immediate-mode
    // buffer and the default vertex buffers.
    void CleanupSharedBuffers();
    // A fence id for the instructions of geometry jobs.
    UniqueSmallID CreateGeometryJobFence() { return m_GeometryJobIDs.CreateID(); }
    bool GeometryJobFenceExists(UniqueSmallID id) const { return m_GeometryJobIDs.Exists(id); }
    // Waits for the outstanding dynamic-buffer geometry jobs and releases their chunk.
    void PutDynamicVBOGeometryJobFence() { m_GeometryJobTasks.PutDynamicVBOGeometryJobFence(*this); }
    const GeometryJobTasks& GetGeometryJobTasks() const { return m_GeometryJobTasks; }
    // Null after CleanupSharedBuffers.
    DrawImmediate* GetImmediate() { return m_Immediate; }
    bool IsDynamicBatchingActive() const { return m_DynamicBatching.active; }
    void OnCreateBuffer(GfxBuffer* buffer);
    void OnDeleteBuffer(GfxBuffer* buffer);
    // The live-buffer list's length (buffers created and not yet deleted).
    int GetLiveBufferCount() const;

    void SetRenderTargets(const GfxRenderTargetSetup& setup);
    void BeginRenderPass(const RenderPassSetup& setup);
    void NextSubPass();
    void EndRenderPass();
    RenderSurfaceBase* AliasRenderSurface(TextureID id, RenderSurfaceBase* source);
    static void FlipRectForSurface(const RenderSurfaceBase* surface, RectT<int>& rect);
    int GetCurrentSubPassIndex() const { return m_CurrentSubPass; }
    const std::vector<SubPassActions>& GetSubPassActions() const { return m_SubPassActions; }

    bool IsViewportFullscreen() const;
    static int GetMaxStaticBatchIndices() { return 393216; }
    // Bit 2 reloads textures, bit 1 refuses shaders with an error, bit 0 releases render textures.
    void CommonReloadResources(uint32_t flags);
    // Records a fence that EndAsyncJobFrame waits for.
    void AddAsyncJobFence(const JobFence& fence);

    static bool HasGPUFencePassed(void* fence);
    static void ReleaseGPUFence(void* fence);
    // Once per frame in PreLateUpdate.
    static void EndGraphicsJobsLate();

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    // Bytes of the render textures created on this device; main thread.
    void AddRenderTextureBytes(int64_t bytes) { m_RenderTextureBytes += bytes; }
    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    CullMode GetForceCullMode() const { return m_ForceCullMode; }
    // Set only by threadable devices: shader application prepares the values
    // and calls SetShadersThreadable instead of SetShadersMainThread.
    bool PreparesShadersOnCallingSide() const { return m_PrepareShadersOnCallingSide; }
    uint32_t GetMatrixChangedBits() const { return m_MatrixChangedBits; }
    void ClearMatrixChangedBits() { m_MatrixChangedBits = 0; }
    int GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    int GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    MemLabelId GetMemoryLabel() const { return m_MemoryLabel; }

protected:
    void OnCreate();
    void OnDelete();

    SinglePassStereoSupportExt m_SinglePassStereoSupport;
    MemLabelId m_MemoryLabel;
    BuiltinShaderParamValues m_BuiltinParamValues;
    // The projection SetViewMatrix last multiplied by the identity view, and
    // the product: the same projection again, over a built-in still holding
    // that product, needs no new product.
    Matrix4x4f m_IdentityViewProjectionInput;
    Matrix4x4f m_IdentityViewProjectionProduct;
    bool m_IdentityViewProjectionKnown;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable bool m_WorldViewMatrixStale;
    bool m_InsideFrame;
    int32_t m_ActiveCubemapFace;
    int32_t m_ActiveMipLevel;
    int32_t m_ActiveDepthSlice;
    int32_t m_StereoActiveEye;
    int32_t m_SinglePassStereo;
    uint32_t m_SinglePassStereoEyeMask;
    bool m_ViewportChanged;
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    CullMode m_ForceCullMode;
    float m_GlobalDepthBiasFactor;
    float m_GlobalDepthBiasUnits;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    int64_t m_RenderTextureBytes;
    bool m_RenderStateDirty;
    bool m_PrepareShadersOnCallingSide;
    GfxBuffer* m_DefaultVertexBuffers[kGfxDefaultVertexBufferCount];
    int32_t m_StencilRefWhenSkipped;
    uint32_t m_MatrixChangedBits;
    GfxDeviceRenderer m_Renderer;
    int32_t m_MaxBufferedFrames;
    RenderSurfaceBase* m_BackBufferColor;
    RenderSurfaceBase* m_BackBufferDepth;
    dynamic_array<JobFence> m_AsyncJobFences;
    int32_t m_CurrentSubPass;
    std::vector<RenderPassSetup::SubPass> m_RenderPassSubPasses;
    dynamic_array<RenderPassSetup::Attachment> m_RenderPassAttachments;
    int32_t m_RenderPassDepthIndex;
    DynamicVBO* m_DynamicVBO;
    // Head of the circular list of live buffers.
    GfxBuffer* m_LiveBuffers;
    std::vector<SubPassActions> m_SubPassActions;
    DrawImmediate* m_Immediate;
    GeometryJobTasks m_GeometryJobTasks;
    UniqueIDGenerator m_GeometryJobIDs;
    DynamicBatchingState m_DynamicBatching;
    dynamic_array<uint16_t> m_DynamicBatchQuadIndices;
    GfxStateObjectMaps* m_StateObjects;
    static const char* const kFramebufferInputNames[kMaxSupportedRenderTargets];

private:
    const uint64_t m_InstanceSerial;
    RenderSurfaceHandle CreateRenderSurface(bool colorSurface, TextureID textureID, int width, int height, int samples,
                                            int depth, TextureDimension dim, int format, uint32_t createFlags);
};

// A device that the render thread can drive.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelId label) : GfxDevice(label) {}
    // Shaders reach a threadable device prepared on the calling side; this refuses with an error.
    void SetShadersMainThread(const Lumaq::SubPrograms&, const ShaderPropertySheet*, const ShaderPropertySheet*) override;
    // Once the device is fully created.
    virtual void OnDeviceCreated(bool) {}
    // Binds prepared programs: per shader stage its program, its parameter
    // layout and the prepared values (null for stages without a program).
    virtual void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                      const uint8_t* const* values);
};

// Shader target level 0 to 7 from a requirement mask (-1 becomes 2).
int GetApproximateShaderTargetLevelFromRequirementsMask(uint32_t requirements);
// 20, 25, 30, 35, 40, 45, 46 or 50.
int GetShaderModelNumericValueFromRequirementsMask(uint32_t requirements);
// An aspect-preserving, centred fit of the source into the destination.
RectT<int> GetDrawRect(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight);

// A process-wide texture handle (never 0) from the real device, or from the
// same counter while no device exists yet; any thread. Freeing goes to the
// real device when there is one.
TextureID CreateTextureID();
void FreeTextureID(TextureID id);
