/*
 * Turns device calls into typed writes on the stream buffer that m_CurrentCommandBuffer names, or
 * into direct calls on the real device. The two contexts supply the buffers: the first holds the
 * main queue, the second a growable buffer for display lists. A command is its id followed by its
 * arguments, and the reader sees it only after SubmitCommands. The real device is bound after
 * construction through SetRealDevice, and Real() may be used only while one is bound. Queries such
 * as the viewport, scissor and wireframe state are answered from members kept here, without
 * waiting for the render thread.
 */
#pragma once
// The device every caller draws through in the client threading modes. It
// never touches a graphics API: each operation is answered from the
// client's own state, passed to the real device on the calling thread,
// written as a command for the render thread (when serializing), or written
// and waited for (read-backs, program creation, ownership hand-over).
// Three gates decide: S records while the serialize flag is set (threaded
// mode while the render thread owns the device, or while recording a display
// list), T whenever the client is threaded, TS when either holds. T and TS
// operations must not be called inside an ownership bracket.
// Used from one thread at a time: the main thread, or the device's holder.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxCommands.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ThreadedDeviceObjects.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

#include <cstring>
#include <map>

// Only pointers and references to these types appear here. Code that deletes a worker, as the
// client's destructor does, needs the complete type from GfxDeviceWorker.h.
class GfxDeviceWorker;
class GfxDisplayList;
class GpuProgramParameters;

// Flags of the client's construction.
enum GfxCreateDeviceFlagBits : uint32_t
{
    // No worker is made, nothing waits for one and no quit is sent.
    kGfxCreateDeviceNoWorker = 1,
};

// Orders descriptions by their 32-bit words (shorter tails bytewise).
template<class T>
struct MemoryCompLess
{
    // memcmp looks at the raw bytes, padding included, so two descriptions with equal fields but
    // different padding are different keys. The order is not numeric on a little-endian machine: a
    // 32-bit 256 is stored as 00 01 00 00 and sorts before 1, stored as 01 00 00 00. A map needs
    // only that the order is consistent.
    bool operator()(const T& a, const T& b) const { return memcmp(&a, &b, sizeof(T)) < 0; }
};

// One command buffer with what a recording in it collects.
struct DisplayListContext
{
    // Allocated by the client's constructor and deleted by its destructor, both under
    // kMemGfxThread. It stays null in the main context of a client that is not threaded.
    ThreadedStreamBuffer* buffer = nullptr;
    GfxPatchInfo patchInfo;
    // Set through MarkNotReusable when a recorded command may run only once; EndRecording then
    // hands out no list.
    bool notReusable = false;
    bool shadersSet = false;
    // Indexed by ShaderType; the empty braces make every stage start as inactive.
    bool stageActive[kShaderTypeCount] = {};
    int32_t stencilRef = 0;

    // For the client's own contexts this runs after the body of the client's destructor, which has
    // already deleted the buffers, so it must not count on a live buffer.
    ~DisplayListContext();
    void Reset();
};

// The six stages' programs and parameter layouts that one shader binding names.
struct GfxShaderStages
{
    // Both arrays are indexed by ShaderType, so the same index means the same stage in each.
    // Entries start null, and a stage that is not filled in stays null.
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
};

// The order of use is construction, SetRealDevice, drawing, destruction. The client owns its
// buffers, its worker and its wrappers but not the real device, which the destructor leaves alone.
// Whoever created that device must keep it alive until the client is destroyed or has been told to
// forget it.
class GfxDeviceClient : public GfxDevice
{
public:
    // Equals 8 * 1024 * 1024. The constructor does not read this constant: the main queue gets the
    // size passed as commandBufferSize, so a creator that wants this size has to pass it.
    static constexpr size_t kMainQueueSize = 8388608;

    // The label goes to the base class, while the buffers and the worker live under kMemGfxThread.
    // commandBufferSize matters only for a threaded client; the recording buffer starts with size
    // 0 and grows. No real device is bound yet when this returns.
    GfxDeviceClient(MemLabelId label, GfxCreateDeviceFlags flags, size_t commandBufferSize);
    // Blocks until the worker signals completion if the client is threaded and has both a worker
    // and a real device. The real device must therefore still be alive at this point.
    ~GfxDeviceClient() override;

    // Binds the back-end device (null forgets it).
    void SetRealDevice(GfxThreadableDevice* real);
    // Null before the first SetRealDevice and again after it was called with null.
    GfxThreadableDevice* GetRealDevice() const { return m_RealDevice; }
    // Null when the client was created with kGfxCreateDeviceNoWorker, so check it before use.
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    // Decided once in the constructor from the threading mode, unlike the serialize flag below.
    bool IsThreaded() const { return m_Threaded; }
    // Starts equal to IsThreaded but can differ from it in both directions. A threaded client
    // whose caller holds the device is threaded without serializing; a non-threaded client that
    // records a display list serializes without being threaded.
    bool IsSerializing() const { return m_Serialize; }
    // The buffer commands are written to now: the main queue, or the
    // recording buffer while a display list is recorded.
    ThreadedStreamBuffer* GetCommandQueue() const { return m_CurrentCommandBuffer; }
    // Stays the main queue even while a display list is recorded, and is null if the client is not
    // threaded.
    ThreadedStreamBuffer* GetMainCommandQueue() const { return m_Contexts[0].buffer; }
    // Gives the context itself, not a copy, so changes made through the reference count for the
    // recording in progress.
    DisplayListContext& GetCurrentContext() { return *m_CurrentContext; }
    bool IsPresentPending() const { return m_PresentPending; }
    // Test hook: the fence last handed out, while the worker is idle.
    void SetLastCPUFenceForTesting(uint32_t fence) { m_LastCPUFence = fence; }

    // Publishes what the current buffer holds to its reader.
    void SubmitCommands();
    // One data block: by reference, inline, or streamed above the buffer's
    // largest inline write.
    void WriteBufferData(const void* data, size_t size, bool byReference);

    // Display lists: valid only while no recording is open. EndRecording
    // plays the list once and hands it out, or null and false when it may be
    // played only once.
    virtual bool BeginRecording();
    // Check the result before playing the list again: a recording that contains a play-once
    // command yields no list, although its commands have been played.
    virtual bool EndRecording(GfxDisplayList** list, const ShaderPropertySheet& globals);

    // SetShadersMainThread once the sub-programs are resolved to stages.
    void SetShaderStages(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                         const ShaderPropertySheet* global);

    // State.
    void InvalidateState() override;
    // Both plugin hooks are empty: nothing is recorded and nothing is passed to the real device.
    void BeforePluginRender() override {}
    void AfterPluginRender() override {}
    int GetDeviceLevel() const override;
    void SetMaxBufferedFrames(int frames) override;
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void RenderTargetBarrier() override;
    int GetNumGraphicsJobs(unsigned long nodes) override;
    int GetMinimumNodesPerGraphicsJob() override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int reference) override;
    void SetStencilRefWhenStencilWasSkipped(int reference) override;
    void SetSRGBWrite(bool enable) override;
    // Answered from the client's copy, which starts false, so the call costs no round trip to the
    // render thread.
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    // Also a client-side copy: it tells what was last asked for here, which the render thread may
    // not have applied yet.
    bool GetWireframe() const override { return m_Wireframe; }

    // Matrices.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetSinglePassStereoEyeMask(uint32_t mask) override;
    void UpdateStereoViewProjectionMatrix(MonoOrStereoscopicEye eye) override;
    void SetStereoMatrix(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix) override;
    void SetStereoViewport(StereoscopicEye eye, const RectT<int>& rect) override;
    void SetStereoScissorRects(const RectT<int>* rects) override;
    void SetStereoConstantBuffers(int a, int b, int c, unsigned long d) override;
    void SaveStereoConstants() override;
    void RestoreStereoConstants() override;
    void SetStereoTarget(StereoscopicEye eye) override;
    void EndStereoEye(StereoscopicEye eye) override;
    void SetSinglePassStereo(SinglePassStereo mode) override;
    void SetBackfaceMode(bool backface) override;
    void SetViewport(const RectT<int>& rect) override;
    // Returns the rectangle kept by the client. Reading it from the real device instead would give
    // a stale answer while a viewport command is still queued.
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    // Only the value 1 counts as enabled. The initial -1 therefore reports false, just as a
    // disabled scissor does.
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    // Returns the stored rectangle whether or not the scissor is enabled; ask IsScissorEnabled to
    // know if it applies.
    RectT<int> GetScissorRect() const override { return m_ScissorRect; }

    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    void SetSamplers(ShaderType shaderType, int count, const GfxSamplerParam* samplers) override;
    // Threaded-or-serialize gate.
    void SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params) override;

    // Programs.
    GpuProgram* CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                 CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(const GpuProgram* program) override;
    void SetShadersMainThread(const Lumaq::SubPrograms& programs, const ShaderPropertySheet* local,
                              const ShaderPropertySheet* global) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(Lumaq::SubProgram* subProgram) override;
    void UpdateConstantBuffer(CbKey key, const void* data, unsigned long size) override;
    void AdjustInstancingConstantBufferBindings(const CbKey* keysA, const CbKey* keysB, unsigned long count,
                                                uint32_t flags) override;
    void MapConstantBuffers(void** blocks, const CbKey* keys, unsigned long* sizes, unsigned long count) override;
    void UnmapConstantBuffers(JobFence& fence, void** blocks, const CbKey* keys, unsigned long* sizes,
                              unsigned long count) override;

    // Buffers and draws.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags) override;
    // Each call is to be closed by EndBufferWrite on the same buffer, which states how many bytes
    // were really written; that number must not exceed the size asked for here.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    using GfxDevice::DrawBuffers;
    // Declaring this overload would hide the base's other DrawBuffers overloads; the using
    // declaration above keeps them callable on a client.
    void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     ShaderChannelMask channels) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, ShaderChannelMask channels, GfxPrimitiveType topology,
                             ComputeBufferID arguments, unsigned int offset) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         unsigned int offset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int a, int b, int c) override;
    void ScheduleGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                      unsigned count) override;
    // Threaded, the fence stays on this side: the jobs are scheduled at once.
    void ScheduleGeometryJobsDependsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                             unsigned count, const JobFence& dependsOn) override;
    // Threaded, the buffers are mapped on the render thread, so the job is
    // scheduled there as ScheduleGeometryJobsInternal's are.
    void RunGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                 unsigned count) override;
    void ScheduleDynamicVBOGeometryJobsInternal(DynamicVBOGeometryJobFunc function,
                                                DynamicVBOGeometryJobCleanupFunc cleanup,
                                                DynamicVBOGeometryJobScheduledFunc onScheduled,
                                                DynamicVBOGeometryJobData* data, unsigned count,
                                                GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle) override;
    void PutGeometryJobFence(UniqueSmallID id) override;
    void EndGeometryJobFrame() override;
    void AddSetPassStat() override;
    // Threaded gate: the render thread drops the reference after the commands
    // before it have used the data; such a recording plays once.
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    void ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* arg) override;
    void BeginDynamicBatching(ShaderChannelMask channels, ShaderChannelMask availableChannels, uint32_t stride,
                              VertexDeclaration* declaration, size_t maxVertices, size_t maxIndices,
                              GfxPrimitiveType primitive) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          GfxTransformVerticesFlags flags, uint32_t extra) override;
    void EndDynamicBatching(TransformType transformType) override;

    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int set, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType primitive, ShaderChannelMask channels) override;
    void ImmediateEnd() override;

    // Render surfaces.
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    // This hint and the next are dropped: they neither change client state nor reach the real
    // device.
    void IgnoreNextUnresolveOnCurrentRenderTarget() override {}
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle) override {}
    void DiscardContents(RenderSurfaceHandle& handle) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    int GetActiveRenderSurfaceWidth() const override;
    int GetActiveRenderSurfaceHeight() const override;
    bool IsRenderingToBackBuffer() const override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void SetScalableBufferFrameData(ScalableBufferManagerData::FrameData* data) override;
    // Surfaces on this side are client wrappers, so their size is reported and not that of the
    // back end's type. Colour and depth share one wrapper type, which is why the argument is
    // ignored.
    size_t RenderSurfaceStructMemorySize(bool) override { return sizeof(ClientRenderSurface); }
    RenderSurfaceBase* AllocRenderSurface(bool colorSurface) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents) override;
    void SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents) override;
    void SwitchColorRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, SurfaceUsage usage,
                                                        FastMemoryFlags flags, bool copyContents,
                                                        float residency) override;
    void SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, bool first, SurfaceUsage usage,
                                                        FastMemoryFlags flags, bool copyContents,
                                                        float residency) override;
    void ResizeRenderSurface(RenderSurfaceBase* surface, float scaleX, float scaleY) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID id) override;
    bool IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat color,
                                   DepthBufferFormat depth) override;
    void SetSurfaceFlags(RenderSurfaceHandle handle, uint32_t flags) override;
    RenderSurfaceBase* CreateRenderSurfaceWrapper() override;
    void UpdateRenderSurfaceWrapper(RenderSurfaceHandle& handle, RenderSurfaceBase* surface,
                                    DepthBufferFormat format) override;
    void CleanupRenderSurfaceWrapper(RenderSurfaceHandle& handle) override;
    void GenerateRenderSurfaceMips(RenderSurfaceBase* surface) override;

    // Textures.
    void RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim) override;
    void UnregisterNativeTexture(TextureID id) override;
    void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
                                int height, GraphicsFormat format) override;
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID id) override;
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t faceDataSize, int size, int count,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    // Declaring CopyTexture here hides every base overload of that name. An overload added to the
    // base must be declared here too, or brought in with a using declaration, to be callable on a
    // client.
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, TextureID destination,
                     int destinationElement, int destinationMip, int destinationMipCount) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, int x, int y, int width,
                     int height, TextureID destination, int destinationElement, int destinationMip,
                     int destinationMipCount, int destinationX, int destinationY) override;
    void CreateSparseTexture(TextureID id, int width, int height, GraphicsFormat format, int mipCount, int& tileWidth,
                             int& tileHeight) override;
    void UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int dataSize,
                                 int rowPitch) override;

    // Frames.
    PresentMode GetPresentMode() override;
    void CommitVertexDecls() override;
    void BeginFrame() override;
    void EndFrame() override;
    // Passes a mask with all 32 bits set, so presenting without a mask shares the one
    // implementation below.
    void PresentFrame() override { PresentFrame(0xFFFFFFFFu); }
    void PresentFrame(ShaderChannelMask mask) override;
    void SwapDynamicVBOBuffers(uint32_t frame) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    // Opens the ownership bracket described at the top. Pair it with ReleaseThreadOwnership; until
    // then only operations behind the S gate, or behind no gate, may be called.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    // The pixels go into the caller's memory, so this is one of the operations that is written and
    // waited for. Expect it to stall until the render thread has worked through the commands
    // queued before it.
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // Empty, so the client adds no work of its own ahead of a draw through this hook.
    void BeforeDrawCall() override {}
    void SetActiveContext(void* context) override;

    // Statistics.
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float factor, float units) override;

    void SetTextureName(TextureID id, const char* name) override;
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID textureID) override;
    void SyncAsyncResourceUpload(TextureID textureID, const AsyncFence& fence, int bufferSizeMB) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetComputeProgramName(ComputeProgramHandle handle, const char* name) override;

    RenderTextureFormat GetDefaultRTFormat() const override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void* GetNativeGfxDevice() override;
    intptr_t GetNativeTexturePointer(TextureID id) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    // Unwraps the client surface on the calling thread; no command is written and nothing is
    // waited for. The result belongs to the back end and is not a client surface, so it must not
    // be passed back to methods that expect a wrapper.
    void* GetNativeRenderSurfacePointer(RenderSurfaceBase* surface) override { return RealSurfaceOf(surface); }
    void InsertCustomMarkerCallbackAndData(void (*callback)(int, void*), int eventID, void* data,
                                           unsigned long size) override;
    void InsertCustomMarkerCallback(void (*callback)(int), int eventID) override;
    void InsertCustomMarker(int eventID) override;
    void InsertPluginTextureUpdateCallback(void (*callback)(int, void*),
                                           VorlaRenderingExtTextureUpdateParams& params) override;
    // The destination is a client surface; the real device gets its real one.
    void InsertCustomBlitCallbackAndData(void (*callback)(int, void*), VorlaRenderingExtCustomBlitParams& params) override;

    // Compute: the client hands out its own cells, filled by the device's owner.
    ComputeProgramHandle CreateComputeProgram(const unsigned char* code, unsigned long size) override;
    void DestroyComputeProgram(ComputeProgramHandle& handle) override;
    void ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                        dynamic_array<ComputeShaderCB>& constantBuffers,
                                        dynamic_array<ComputeShaderParam>& parameters, bool flag) override;
    void SetComputeProgram(ComputeProgramHandle handle) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments, unsigned int offset) override;
    void SetTargetQueueType(ComputeQueueType type) override;
    void CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes,
                                      ConstantBufferHandle* handles) override;
    // Clears all count handles.
    void DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles) override;
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                      unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                      const unsigned int* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures,
                                const TextureDimension* dimensions, const int* textureBinds,
                                const unsigned int* samplers, unsigned int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBinds,
                                const ComputeBufferCounter* bufferCounters, unsigned int randomWriteCount,
                                const ComputeBufferID* randomWrites, const int* randomWriteBinds,
                                const ComputeBufferCounter* randomWriteCounters) override;

    // GPU skinning (threaded gate).
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinMeshInfo* info) override;
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skin, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                   int vertexCount, int bonesPerVertex, ShaderChannelMask channels, bool flush) override;

    void SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size, unsigned long offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size, unsigned long offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID id) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID id) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;

    int GetMultiGPUCount() override;
    // Answered from the client's copy, which SetRealDevice takes from the real device and resets
    // to 0 when the device is forgotten.
    int GetCurrentGPU() override { return m_CurrentGPU; }
    // True in every mode; the back-buffer wrappers follow the real device's.
    bool SetDisplayTarget(uint32_t display) override;
    void CopyContextDataFrom(const GfxDevice* other) override;
    // Holds in every mode, whether or not the client is threaded.
    bool ShouldJobsSyncAtEndOfFrame() const override { return true; }
    void CreateGPUFence(GPUFenceInternals* fence, int stage) override;
    void WaitOnGPUFence(GPUFenceInternals* fence, int stage) override;

    // Time the main thread spent blocked on a full ring, in clock ticks (ns).
    struct WaitProfiler
    {
        // Clock reading at which the current wait began, or -2 while no wait is running.
        static int64_t startTime;
        // Sum of all finished waits; a wait still in progress is not yet in it. Callback only ever
        // adds to it, so the time spent in one frame is the difference between two readings unless
        // the reader resets it.
        static int64_t accumulatedTime;
        // Static because the stream buffer is given its plain address with no object. As a result
        // all client devices add to the same two values, which are not atomic and so must be
        // touched from one thread at a time.
        static void Callback(bool waiting);
    };

protected:
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    void BeginRenderPassImpl(const RenderPassSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl() override;

private:
    // The two friends can use the private writers and contexts, so check them as well when
    // changing a private member.
    friend class ThreadedDisplayList;
    friend class ThreadedDynamicVBO;

    // True if either flag is set. A threaded client inside an ownership bracket has m_Serialize
    // false but still gets true here, and would write to the queue while it holds the device; this
    // is why such operations are barred there. A non-threaded client gets true only while it
    // records.
    bool GateTS() const { return m_Threaded || m_Serialize; }
    // Dereferences without a check. A non-threaded client has a null buffer outside a recording,
    // so callers must have passed one of the gates before they write.
    ThreadedStreamBuffer& Queue() { return *m_CurrentCommandBuffer; }
    // The id goes out as 32 bits whatever the enum's own type, and comes before the arguments. The
    // reader takes them in the same order, so both sides must change together.
    void WriteCommand(GfxCommand id) { Queue().WriteValueType<int32_t>(id); }
    // The argument's type decides how many bytes are written, and the reader must use the same
    // type. Write(1.0f) puts 4 bytes into the stream and Write(1.0) puts 8, which would shift
    // everything after it. Name T explicitly where the two types might differ.
    template<class T> void Write(const T& value) { Queue().WriteValueType<T>(value); }
    // Widened to a 32-bit 1 or 0, so the reader has to read a uint32_t and not a bool.
    void WriteBool(bool value) { Queue().WriteValueType<uint32_t>(value ? 1u : 0u); }
    // Writes the address only, not what it points to. The object must stay alive and unchanged
    // until the render thread has run the command, and for a recorded list until its last replay.
    void WritePointer(const void* pointer) { Queue().WriteValueType<const void*>(pointer); }
    void WriteName(const char* name);
    // Copies bytes of data into the stream at the alignment; data may be null when bytes is 0.
    void WriteArray(const void* data, size_t bytes, uint32_t alignment);
    // Marks whichever context is current, so a command must call this while its recording is open.
    // Use it for commands that consume something, such as a reference, which a second replay would
    // consume again.
    void MarkNotReusable() { m_CurrentContext->notReusable = true; }
    // Records, publishes and waits for the render thread's completion signal.
    void SubmitAndWaitForCompletion();
    void CreateDefaultVertexBuffersThreaded();
    void DestroyDefaultVertexBuffersThreaded();
    void SetShaderStagesDirect(const GfxShaderStages& stages, const ShaderPropertySheet* local,
                               const ShaderPropertySheet* global);
    // Needs a bound device, as the pointer is not checked. It is const yet returns a mutable
    // device, which lets the client's const queries call non-const methods on it.
    GfxThreadableDevice& Real() const { return *m_RealDevice; }

    // Not owned. The destructor also reads it to decide whether a quit is sent.
    GfxThreadableDevice* m_RealDevice;
    bool m_Threaded;
    // Starts equal to m_Threaded, because the render thread owns the device of a threaded client
    // from the start.
    bool m_Serialize;
    // Taken from the creation flags; the constructor then makes no worker and installs no wait
    // callback.
    bool m_NoWorker;
    int32_t m_RecordingDepth;
    bool m_Recording;
    // Not owned: it points at the buffer of one of the contexts. It has to move together with
    // m_CurrentContext, since the writers use this pointer while MarkNotReusable uses the context;
    // if they disagreed, the mark would land on the wrong recording.
    ThreadedStreamBuffer* m_CurrentCommandBuffer;
    // Index 0 is the main queue's context and index 1 the recording one. Only the first can lack a
    // buffer after construction.
    DisplayListContext m_Contexts[2];
    // Points into m_Contexts of this same object, so a client cannot be copied or moved member by
    // member.
    DisplayListContext* m_CurrentContext;
    // Owned; the constructor hands it the main buffer, and the destructor deletes it after the
    // quit was acknowledged.
    GfxDeviceWorker* m_Worker;
    // Keyed by the description's bytes, so equal descriptions share one entry. Map nodes do not
    // move, so a pointer to a stored state stays valid while others are added; a vector would
    // break that. The next three maps work the same way.
    std::map<GfxBlendState, ClientDeviceBlendState, MemoryCompLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, ClientDeviceDepthState, MemoryCompLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, ClientDeviceStencilState, MemoryCompLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, ClientDeviceRasterState, MemoryCompLess<GfxRasterState>> m_RasterStates;
    RectT<int> m_Viewport;
    RectT<int> m_ScissorRect;
    // Three-valued: -1 until the scissor is first set, 1 when enabled. The separate starting value
    // differs from both on and off, so a first request never looks like a repeat.
    int32_t m_ScissorState;
    bool m_Wireframe;
    bool m_SRGBWrite;
    // All entries start null and point to surfaces that this array does not own.
    RenderSurfaceBase* m_ActiveColorSurfaces[kMaxSupportedRenderTargets];
    RenderSurfaceBase* m_ActiveDepthSurface;
    // Starts at 1 while the first colour entry is still null, so code that walks the active
    // surfaces must accept a null entry.
    int32_t m_ActiveColorCount;
    bool m_RandomWriteTargetSet;
    int32_t m_OwnershipNesting;
    // Unsigned and 32 bits wide, so it wraps from 4294967295 to 0. Comparing two fences with a
    // plain less-than fails across the wrap, whereas their unsigned difference stays right: 2 -
    // 4294967295 gives 3.
    uint32_t m_LastCPUFence;
    bool m_PresentPending;
    int32_t m_PresentCount;
    int32_t m_CurrentGPU;
    // Held by value, and the base's back-buffer pointers aim at these two members. Binding another
    // real device re-wraps them in place, so handles to the back buffer that callers kept still
    // point at the same objects.
    ClientRenderSurface m_BackBufferColorWrapper;
    ClientRenderSurface m_BackBufferDepthWrapper;
    // Mode 1 prepares shader values here.
    dynamic_array<uint8_t> m_PreparedValues;
};
