#pragma once
// The OpenGL ES device (renderers 8, 11 and 17, always direct). Operations
// it does not override keep the GfxDevice base behaviour. The thread that
// owns the GL context only.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/VertexArrayGLES.h"

class GfxContextGLES;
class GfxFramebufferGLES;
struct GLESTexture;
class GlslGpuProgramGLES;
struct DeviceBlendStateGLES;
struct DeviceDepthStateGLES;
struct DeviceStencilStateGLES;

// The level the device was asked for at creation (GfxDeviceLevelGL).
extern int g_RequestedGLLevel;

class GfxDeviceGLES : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    // No GL call: the context layer is made by Init.
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Makes the shell's context current, loads the entry points and the
    // capabilities (which may lower the level) and makes the engine's
    // context the master. False when the shell has no context to render
    // with.
    bool Init(int level);

    // Handle 1 is the engine's own context; any other is a plug-in's.
    void SetActiveContext(void* context) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void FinishRendering() override;

    ApiGLES& GetApi() { return m_Api; }
    ConstantBuffersGLES& GetConstantBuffers() { return m_ConstantBuffers; }
    GfxContextGLES* GetContext() { return m_Context; }

    // --- Frames, contexts, presentation, buffers, debug names (GfxDeviceGLES.cpp)
    // The current context's framebuffer manager.
    GfxFramebufferGLES& GetFramebuffer();
    // The device's render-state cache; g_DeviceStateGLES points here once Init ran.
    DeviceStateGLES& GetState() { return m_State; }
    void OnDeviceCreated(bool) override {}
    int GetDeviceLevel() const override;
    void BeforePluginRender() override;
    void AfterPluginRender() override;
    void SetInvertProjectionMatrix(bool) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void RenderTargetBarrier() override;
    PresentMode GetPresentMode() override { return kPresentAfterDraw; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override;
    // Loses every GL object the engine made: buffers, the dynamic vertex
    // buffer, textures and render textures are made again.
    void ReloadResources();
    void SetStereoTarget(StereoscopicEye eye) override;
    void EndStereoEye(StereoscopicEye eye) override;
    bool ActivateDisplay(uint32_t) override { return false; }
    // Surfaces whose automatic mipmaps are generated at the next target change.
    void AddPendingMipGen(RenderSurfaceBase* surface);
    void CancelPendingMipGen(RenderSurfaceBase* surface);
    void ProcessPendingMipGens();
    size_t GetPendingMipGenCount() const { return m_PendingMipGens.size(); }
    void GenerateRenderSurfaceMips(RenderSurfaceBase* surface) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, GfxUpdateBufferFlags flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, GfxUpdateBufferFlags flags) override;
    // Null when the buffer's mode cannot be written in place.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void UpdateConstantBuffer(CbKey key, const void* data, unsigned long size) override;
    void AdjustInstancingConstantBufferBindings(const CbKey* from, const CbKey* to, unsigned long count,
                                                uint32_t value) override;
    void SetStereoConstantBuffers(int left, int right, int combined, unsigned long size) override;
    void SetTextureName(TextureID id, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    RenderTextureFormat GetDefaultHDRRTFormat() const override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;

    // --- Render state, programs, matrices and draw calls (GfxDeviceGLESState.cpp)
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // Objects this device made only.
    void SetBlendState(const DeviceBlendState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int reference) override;
    // Null re-applies the one last asked for with the global depth bias and forced cull mode.
    void SetRasterState(const DeviceRasterState* state) override;
    void SetForceCullMode(CullMode mode) override;
    void SetBackfaceMode(bool backface) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    // At a render-target change: sRGB conversion is off for a target that
    // is neither sRGB nor the back buffer.
    void UpdateSRGBWriteForTarget(const GfxRenderTargetSetup& setup);
    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectT<int> GetScissorRect() const override { return m_Scissor; }
    void InvalidateState() override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetViewportPlatform(const RectT<int>& rect) override;
    void EnableScissorRectsPlatform() override;
    void SetScissorRectPlatform(const RectT<int>& rect) override;
    void UpdateActiveConstantBuffersPlatform(MonoOrStereoscopicEye eye, bool secondEye) override;
    void InitStereoGlobalsBuffersPlatform(int index, int nameID, unsigned long size, const void* data) override;
    void SetStereoGlobalsBufferPlatform(int index, const void* data) override;
    void SetStereoConstantPlatform(int index, unsigned int offset, const Matrix4x4f& value) override;
    void SetStereoConstantPlatform(int index, unsigned int offset, const Vector4f& value) override;
    void DrawBufferRangesPlatform(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                  int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, ShaderChannelMask channels,
                                  unsigned long largestVertexCount, bool stereoInstancing) override;

    // A texture without a record binds texture 0 on its unit.
    void SetTextures(ShaderType shaderType, int count, const GfxTextureParam* textures) override;
    // Dimensions 2 to 6 only; makes the record and its GL texture when missing.
    void SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params) override;

    // Only index 1 is read: it holds the whole GLSL program.
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const uint8_t* const* values) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroyGpuProgram(const GpuProgram* program) override;
    void DestroySubProgram(Lumaq::SubProgram* subProgram) override;
    GlslGpuProgramGLES* GetActiveProgram() const { return m_ActiveProgram; }

    // Binds the pending target, the program and the built-in matrices. A
    // GLSL program must be active.
    void BeforeDrawCall() override;
    void AfterDrawCall() override;
    using GfxDevice::DrawBuffers;
    void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     ShaderChannelMask channels) override;
    void DrawBufferRanges(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                          const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                          ShaderChannelMask channels, unsigned long largestVertexCount, bool stereoInstancing);
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             VertexDeclaration* declaration, ShaderChannelMask channels, GfxPrimitiveType topology,
                             ComputeBufferID arguments, unsigned int offset) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, unsigned int offset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         unsigned int offset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;

    // --- Framebuffers and render surfaces (GfxDeviceGLESSurfaces.cpp, FrameBufferGLES)

    // Render surfaces are RenderSurfaceGLES records; the operations forward
    // to the current context's framebuffer.
    size_t RenderSurfaceStructMemorySize(bool colorSurface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID source) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // The pending targets: what the engine asked for last.
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& handle) override;
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    // Nothing when the setup keys as the pending one, unless flag 0x10 asks
    // to bind at once.
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override;
    // After the current context changed: the base's back-buffer surfaces
    // become that context's default surfaces.
    void ActiveContextFramebufferChanged();

    // --- Texture records, uploads, copies, read-back and blits (GfxDeviceGLESTextures.cpp, TexturesGLES)

    // Every upload checks its data size against the sizes it is given and
    // uploads nothing (with an error) when the data is short.
    void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID id, const uint8_t* data, int dataSize, int mipLevel, int x, int y, int width,
                                int height, GraphicsFormat format) override;
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    // The data holds `layers` elements of elementSize bytes.
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height, int layers,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int cubeCount,
                                GraphicsFormat format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID id) override;
    void RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension dim) override;
    // The GL texture stays.
    void UnregisterNativeTexture(TextureID id) override;
    intptr_t GetNativeTexturePointer(TextureID id) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, TextureID destination,
                     int destinationElement, int destinationMip, int destinationMipCount) override;
    void CopyTexture(TextureID source, int sourceElement, int sourceMip, int sourceMipCount, int sourceX, int sourceY,
                     int width, int height, TextureID destination, int destinationElement, int destinationMip,
                     int destinationMipCount, int destinationX, int destinationY) override;
    void InsertPluginTextureUpdateCallback(void (*callback)(int, void*), VorlaRenderingExtTextureUpdateParams& params) override;
    void CreateSparseTexture(TextureID id, int width, int height, GraphicsFormat format, int mipCount, int& tileWidth,
                             int& tileHeight) override;
    void UploadSparseTextureTile(TextureID id, int tileX, int tileY, int mip, const uint8_t* data, int rowBytes,
                                 int dataSize) override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    // Nothing for a null or back-buffer destination; the second surface is not used.
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // From EndFrame: the next frame's first upload waits for the GPU again.
    void EndFrameTextureUploads() { m_TextureUploadFinishDone = false; }

    // --- Compute, random-write targets, barriers and skinning (GfxDeviceGLESCompute.cpp, ComputeGLES)
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, unsigned long size, unsigned long offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, unsigned long size, unsigned long offset) override;
    void SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID id) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID id) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    ComputeProgramHandle CreateComputeProgram(const unsigned char* source, unsigned long length) override;
    void DestroyComputeProgram(ComputeProgramHandle& handle) override;
    void ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeShaderKernel& kernel,
                                        dynamic_array<ComputeShaderCB>& constantBuffers,
                                        dynamic_array<ComputeShaderParam>& valueParams, bool keepExisting) override;
    void CreateComputeConstantBuffers(unsigned int count, const unsigned int* sizes, ConstantBufferHandle* handles) override;
    void DestroyComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles) override;
    void SetComputeUniform(ComputeProgramHandle handle, ComputeShaderParam& param, unsigned long byteCount, const void* data) override;
    void UpdateComputeConstantBuffers(unsigned int count, ConstantBufferHandle* handles, unsigned int dirtyMask,
                                      unsigned long dataSize, const unsigned char* data, const unsigned int* sizes,
                                      const unsigned int* offsets, const int* bindPoints) override;
    void UpdateComputeResources(unsigned int textureCount, const TextureID* textures, const TextureDimension* dimensions,
                                const int* textureBinds, const unsigned int* samplers, unsigned int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBinds, const ComputeBufferCounter* bufferCounters,
                                unsigned int randomWriteCount, const ComputeBufferID* randomWrites, const int* randomWriteBinds,
                                const ComputeBufferCounter* randomWriteCounters) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, unsigned int x, unsigned int y, unsigned int z) override;
    void DispatchComputeProgram(ComputeProgramHandle handle, ComputeBufferID arguments, unsigned int offset) override;

    // Pose buffers only where the capabilities report GPU skinning.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    // Waits for the info's job, uploads its bones and frees it.
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SkinMeshInfo* info) override;
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skin, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                   int vertexCount, int bonesPerVertex, ShaderChannelMask channels, bool flush) override;

    // What draws, uploads, grabs and resolves use of the compute side.
    ComputeGLES& GetCompute() { return m_Compute; }
    void DoMemoryBarriers() { m_Compute.DoMemoryBarriers(); }
    void MemoryBarrierImmediate(uint64_t writeTime, gles::BarrierKind kind) { m_Compute.MemoryBarrierImmediate(writeTime, kind); }
    void SetImageTexture(TextureID id, int unit) { m_Compute.SetImageTexture(id, unit); }
    void SetComputeBuffer(ComputeBufferID id, int bindPoint, ComputeBufferCounter counter, bool recordRender, bool recordWrite)
    {
        m_Compute.SetComputeBuffer(id, bindPoint, counter, recordRender, recordWrite);
    }

private:
    ApiGLES m_Api;
    GfxContextGLES* m_Context = nullptr;
    DeviceStateGLES m_State;

    // --- Device core members
    void SetFrontFace();
    DynamicVBO* CreateDynamicVBO() override;
    void EnsureBuffer(class BufferGLES& buffer, size_t size);

    ConstantBuffersGLES m_ConstantBuffers;
    dynamic_array<RenderSurfaceBase*> m_PendingMipGens;
    VertexDeclarationCacheGLES m_VertexDeclarations;

    // --- Render-state members
    struct BuiltinMatrixEntry
    {
        bool present = false;
        const GpuProgramParameters::InstanceMatrixSlot* slot = nullptr;
    };
    void ApplySRGBWrite();
    void UploadBuiltinMatrix(int entry, const Matrix4x4f& matrix);
    // Logs when the active geometry program expects another input topology.
    void CheckGeometryTopology(GfxPrimitiveType topology) const;

    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveParameters = nullptr;
    uint32_t m_ApplyCounter = 0;
    uint32_t m_InstancingValue = 0;
    BuiltinMatrixEntry m_BuiltinMatrices[6];
    bool m_WorldMatrixChanged = true;
    RectT<int> m_Viewport;
    RectT<int> m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_InvertBackface = false;
    // The raster state last asked for, before the global bias and forced cull mode.
    const DeviceRasterState* m_RequestedRasterState = nullptr;
    bool m_SRGBWriteRequested = false;
    bool m_SRGBWriteApplied = false;
    bool m_TargetNotSRGB = false;
    dynamic_array<int> m_StereoGlobalsBuffers;
    dynamic_array<uint8_t> m_OverrideValues;

    // --- Texture members
    bool m_TextureUploadFinishDone = false;
    // Draws texture sources of grabs (programs and buffers are shared by the contexts).
    BlitFramebufferDrawQuad m_GrabQuad;
    // The work-around of drivers whose uploads race the frame in flight.
    void BeforeTextureUpload();
    GLESTexture* PrepareTextureUpload(TextureID id, GLenum target);
    // The current context's framebuffer, its pending target bound; null before one exists.
    GfxFramebufferGLES* PrepareFramebufferForReading();

    // --- Compute and skinning members
    ComputeGLES m_Compute{ *this };
};

// The device Init made last; null before its Init and after its destruction.
GfxDeviceGLES* GetRealGfxDeviceGLES();

// The factory device creation calls for the OpenGL ES renderers: renderer
// 8 gives level 1, 11 level 4 or the shell's selected API minus one (2 to
// 5), 17 level 12. Null when the device cannot start.
GfxDevice* CreateGLESGfxDevice(GfxDeviceRenderer renderer);
// The device level a renderer gets with the shell's selected API.
int GLESDeviceLevelForRenderer(GfxDeviceRenderer renderer, int selectedAPI);
// Makes device creation use CreateGLESGfxDevice (at start-up).
void InstallGLESGfxDevice();
