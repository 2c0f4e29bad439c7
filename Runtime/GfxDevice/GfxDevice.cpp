/*
 * Holds the state and default behaviour that back ends share: matrices, interned state objects,
 * dynamic batching, geometry jobs, statistics, ids and the list of live buffers. Setters write
 * into the built-in shader values and mark them dirty, while derived matrices are computed at once
 * or, for world-view, on first use. Batching and geometry jobs pass their memory through the
 * dynamic vertex buffer or through buffer writes on the same device, so begin, fill, release and
 * draw must keep their order. Work for compute, uploads, shared data and fences goes through hook
 * tables that may be empty. On teardown the jobs are waited for before the memory they may use
 * goes away.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Threads/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

namespace
{
// The makers add 1 to the value they fetch, so the first texture id handed out is 11.
std::atomic<uint32_t> s_TextureIDGenerator{10};
// Starts at 0 with the same plus 1, so the first compute buffer id is 1 and 0 is not handed out at
// the start.
std::atomic<uint32_t> s_ComputeBufferIDGenerator{0};
// One lock for all devices of the process, taken while a device makes its dynamic vertex buffer.
Mutex s_DynamicVBOMutex;

// The product is a times b, so with column vectors b applies first: projection times view takes a
// world position to clip space. The result is built in a local, so a caller may assign it to one
// of the inputs.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4_NEON(a.m_Data, b.m_Data, out.m_Data);
    return out;
}

// Compares bits, not values: 0 and -0 count as different and a NaN matches itself. That is what a
// cache needs that must reproduce the exact same output bits.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// The overlay pass sets the identity view once per batch. Its inverse is
// taken once from the general inverse, signed zeros and all, so the short
// way writes the same bits. Only the exact identity bits take it: an entry
// of -0 gives other zero signs and goes the general way.
const Matrix4x4f& IdentityViewInverse()
{
    static const Matrix4x4f inverse = [] {
        Matrix4x4f m;
        InvertMatrix4x4_General3D(Matrix4x4f::identity.m_Data, m.m_Data);
        return m;
    }();
    return inverse;
}

// Rounds up: 5 gives 8, 8 stays 8, and both 0 and 1 give 1.
size_t NextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The default streams: colour bytes for type 0, a normal down -Z and a
// tangent along X (w -1) for type 1.
const uint8_t kDefaultColorVertex[16] = { 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00 };
const float kDefaultNormalTangentVertex[7] = { 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f };
const uint32_t kDefaultVertexStrides[kGfxDefaultVertexBufferCount] = { 16, 28 };
} // namespace

// Orders descriptions by their raw bytes, which is enough for a map key but has no numeric
// meaning. Padding bytes count too, so two descriptions with equal fields and different padding
// would become two state objects; clear a description before filling it in.
template<class Description>
struct BytewiseLess
{
    bool operator()(const Description& a, const Description& b) const { return memcmp(&a, &b, sizeof(a)) < 0; }
};

// The interned state objects: map nodes keep their addresses for the device's life.
struct GfxStateObjectMaps
{
    std::map<GfxBlendState, DeviceBlendState, BytewiseLess<GfxBlendState>> blend;
    std::map<GfxDepthState, DeviceDepthState, BytewiseLess<GfxDepthState>> depth;
    std::map<GfxStencilState, DeviceStencilState, BytewiseLess<GfxStencilState>> stencil;
    std::map<GfxRasterState, DeviceRasterState, BytewiseLess<GfxRasterState>> raster;
};

namespace
{
// Returns the one object for a description and makes it on the first request. Equal descriptions
// give the same pointer, so callers can compare states by address and must not free them.
template<class Map, class Description>
auto* Intern(Map& map, const Description& state)
{
    auto found = map.find(state);
    if (found == map.end())
        found = map.emplace(state, typename Map::mapped_type{ state }).first;
    return &found->second;
}
} // namespace

CallbackArray GfxDevice::InitializeGfxDeviceResourcesCallbacks;
CallbackArray GfxDevice::CleanupGfxDeviceResourcesCallbacks;

const char* const GfxDevice::kFramebufferInputNames[kMaxSupportedRenderTargets] = {
    "_VorlaFBInput0", "_VorlaFBInput1", "_VorlaFBInput2", "_VorlaFBInput3",
    "_VorlaFBInput4", "_VorlaFBInput5", "_VorlaFBInput6", "_VorlaFBInput7",
};

namespace
{
uint64_t NextInstanceSerial()
{
    static std::atomic<uint64_t> s_Serial{0};
    // Relaxed order is enough, because the counter only has to give each device a different number
    // and publishes no other data. The first serial is 1.
    return s_Serial.fetch_add(1, std::memory_order_relaxed) + 1;
}
} // namespace

GfxDevice::GfxDevice(MemLabelId label)
    : m_MemoryLabel(label), m_BackBufferColor(nullptr), m_BackBufferDepth(nullptr), m_AsyncJobFences(label),
      m_CurrentSubPass(-1), m_RenderPassAttachments(label), m_RenderPassDepthIndex(-1), m_DynamicVBO(nullptr),
      m_LiveBuffers(nullptr), m_Immediate(nullptr), m_GeometryJobTasks(label), m_GeometryJobIDs(label),
      m_DynamicBatchQuadIndices(label), m_StateObjects(nullptr), m_InstanceSerial(NextInstanceSerial())
{
    OnCreate();
}

GfxDevice::~GfxDevice()
{
    OnDelete();
}

void GfxDevice::OnCreate()
{
    m_Stats = GfxDeviceStats();
    m_SavedStats = GfxDeviceStats();
    m_RenderTextureBytes = 0;
    // The world, projection and cached world-view matrices all start as identity, so the cache is
    // already right and is not marked stale.
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_WorldViewMatrixStale = false;
    m_InsideFrame = false;
    m_ActiveCubemapFace = -1;
    m_ActiveMipLevel = 0;
    m_ActiveDepthSlice = 0;
    m_StereoActiveEye = 0;
    m_SinglePassStereo = 0;
    // Bits 1 and 2 stand for the two eyes, as in ShouldIssueDrawCall, so 3 enables both.
    m_SinglePassStereoEyeMask = 3;
    m_ViewportChanged = false;
    m_InvertProjectionMatrix = false;
    m_UserBackfaceMode = false;
    m_ForceCullMode = kCullUnknown;
    m_GlobalDepthBiasFactor = 0.0f;
    m_GlobalDepthBiasUnits = 0.0f;
    m_RenderStateDirty = false;
    m_PrepareShadersOnCallingSide = false;
    m_DefaultVertexBuffers[0] = m_DefaultVertexBuffers[1] = nullptr;
    m_StencilRefWhenSkipped = 0;
    m_MatrixChangedBits = 0;
    // The remembered product is not valid yet, so the first identity view set by SetViewMatrix
    // computes it in full.
    m_IdentityViewProjectionKnown = false;
    m_Renderer = kGfxRendererNull;
    m_MaxBufferedFrames = 1;
    m_Immediate = VORLA_NEW(DrawImmediate, m_MemoryLabel)(*this);
    m_LiveBuffers = VORLA_NEW(GfxBuffer, m_MemoryLabel)();
    // The head of a circular list links to itself when the list is empty. Because of this, linking
    // and unlinking a buffer need no null checks for the ends.
    m_LiveBuffers->listPrev = m_LiveBuffers->listNext = m_LiveBuffers;
    m_DynamicBatching = DynamicBatchingState();
    m_SinglePassStereoSupport.InitSinglePassStereoSupport(nullptr, this);
    m_SinglePassStereoSupport.SetCopyMonoTransformsToStereo(false);
}

void GfxDevice::OnDelete()
{
    // The back end is already destroyed here, so outstanding jobs are only
    // waited for; back ends end the geometry-job frame while they still exist.
    m_GeometryJobTasks.CompleteWithoutDevice();
    // Follows the wait, since the ids name tasks whose jobs may still have been running until
    // then.
    m_GeometryJobIDs.DestroyAllIndices();
    // Already null if CleanupSharedBuffers ran before, which deletes the same object.
    if (m_Immediate != nullptr)
    {
        VORLA_DELETE(m_Immediate, m_MemoryLabel);
        m_Immediate = nullptr;
    }
    DeleteDynamicVBO();
    if (m_StateObjects != nullptr)
    {
        VORLA_DELETE(m_StateObjects, m_MemoryLabel);
        m_StateObjects = nullptr;
    }
    // Buffers still linked belong to the back end and are not touched.
    VORLA_DELETE(m_LiveBuffers, m_MemoryLabel);
}

void GfxDevice::InvalidateState()
{
    m_UserBackfaceMode = false;
    m_ForceCullMode = kCullUnknown;
    // CleanupSharedBuffers removes the immediate drawer while the device lives on, so this and the
    // Immediate calls below have to allow for null.
    if (m_Immediate != nullptr)
        m_Immediate->Invalidate();
}

void GfxDevice::BeforePluginRender()
{
    InvalidateState();
}

void GfxDevice::AfterPluginRender()
{
    InvalidateState();
}

DeviceBlendState* GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    // The maps are made on the first state of any of the four kinds and are then shared by all of
    // them.
    if (m_StateObjects == nullptr)
        m_StateObjects = VORLA_NEW(GfxStateObjectMaps, m_MemoryLabel)();
    return Intern(m_StateObjects->blend, state);
}

DeviceDepthState* GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    if (m_StateObjects == nullptr)
        m_StateObjects = VORLA_NEW(GfxStateObjectMaps, m_MemoryLabel)();
    return Intern(m_StateObjects->depth, state);
}

DeviceStencilState* GfxDevice::CreateStencilState(const GfxStencilState& state)
{
    if (m_StateObjects == nullptr)
        m_StateObjects = VORLA_NEW(GfxStateObjectMaps, m_MemoryLabel)();
    return Intern(m_StateObjects->stencil, state);
}

DeviceRasterState* GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    if (m_StateObjects == nullptr)
        m_StateObjects = VORLA_NEW(GfxStateObjectMaps, m_MemoryLabel)();
    return Intern(m_StateObjects->raster, state);
}

void GfxDevice::SetActiveTier(GraphicsTier tier)
{
    // Writes to the process-wide capabilities, so the tier changes for every user of them and not
    // just for this device.
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The code below negates the current values in place, so a repeated call with the same setting
    // must stop here: a second negation would undo the first.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParamValues.vectors[kShaderVecProjectionParams].x = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kShaderMatProj];
    projection.m_Data[5] = -projection.m_Data[5];
    projection.m_Data[13] = -projection.m_Data[13];
    // Bit 2 marks a changed projection and bit 1 a changed view; the setters add their bits and
    // leave the other alone.
    m_MatrixChangedBits |= 2;
    m_BuiltinParamValues.isDirty = true;
    // The product is refreshed here because it was built from the projection before its signs
    // changed.
    m_BuiltinParamValues.matrices[kShaderMatViewProj] = Multiply(projection, m_BuiltinParamValues.matrices[kShaderMatView]);
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, TransformType type)
{
    SetWorldMatrix(matrix);
    // An odd number of negative scale axes mirrors the mesh and reverses its triangle winding, so
    // the back-face mode has to change with the matrix.
    SetBackfaceMode((type & kOddNegativeScaleTransform) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The product with the view is left for GetWorldViewMatrix, so setting many world matrices in
    // a row costs no multiplications.
    m_WorldViewMatrixStale = true;
    m_WorldMatrix = matrix;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewMatrixStale = true;
    m_BuiltinParamValues.isDirty = true;
    m_BuiltinParamValues.matrices[kShaderMatView] = matrix;
    // Decided once on exact bits and used for both the inverse and the product below.
    const bool identity = SameBits(matrix, Matrix4x4f::identity);
    Matrix4x4f& inverse = m_BuiltinParamValues.matrices[kShaderMatInvView];
    if (identity)
        inverse = IdentityViewInverse();
    else
        InvertMatrix4x4_General3D(matrix.m_Data, inverse.m_Data);
    // Setting a view resets the world matrix to identity, so callers set the view first and the
    // world matrix after it.
    m_WorldMatrix.SetIdentity();
    // Before each of its batches the overlay pass sets the same projection
    // and the identity view. The built-ins may be written from outside, so
    // the product is kept only while its slot still holds it.
    const Matrix4x4f& projection = m_BuiltinParamValues.matrices[kShaderMatProj];
    Matrix4x4f& viewProjection = m_BuiltinParamValues.matrices[kShaderMatViewProj];
    if (!identity)
        viewProjection = Multiply(projection, matrix);
    else if (!m_IdentityViewProjectionKnown || !SameBits(projection, m_IdentityViewProjectionInput) ||
             !SameBits(viewProjection, m_IdentityViewProjectionProduct))
    {
        viewProjection = Multiply(projection, matrix);
        m_IdentityViewProjectionInput = projection;
        m_IdentityViewProjectionProduct = viewProjection;
        m_IdentityViewProjectionKnown = true;
    }
    m_MatrixChangedBits |= 1;
    // With copying on, both eyes get the same view, so stereo drawing starts from the mono camera.
    if (m_SinglePassStereoSupport.GetCopyMonoTransformsToStereo())
    {
        SetStereoMatrix(kMonoOrStereoscopicEyeLeft, kShaderMatView, matrix);
        SetStereoMatrix(kMonoOrStereoscopicEyeRight, kShaderMatView, matrix);
    }
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.isDirty = true;
    Matrix4x4f& device = m_BuiltinParamValues.matrices[kShaderMatProj];
    // The slot receives the caller's matrix first and is then converted in place to the device's
    // clip space. m_ProjectionMatrix keeps the unconverted one, so the two differ wherever the
    // conversion changes anything.
    device = matrix;
    // The conversion is asked of the real device when one exists, as this object may be a client
    // standing in front of it.
    const GfxDevice* real = GetUncheckedRealGfxDevice();
    (real != nullptr ? real : this)->CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().usesOpenGLTextureCoords,
                                                                     m_InvertProjectionMatrix);
    m_ProjectionMatrix = matrix;
    // The view-projection slot still holds the old product at this point.
    // UpdateViewProjectionMatrix or the next SetViewMatrix brings it up to date.
    m_MatrixChangedBits |= 2;
    if (m_SinglePassStereoSupport.GetCopyMonoTransformsToStereo())
    {
        SetStereoMatrix(kMonoOrStereoscopicEyeLeft, kShaderMatProj, matrix);
        SetStereoMatrix(kMonoOrStereoscopicEyeRight, kShaderMatProj, matrix);
    }
}

void GfxDevice::UpdateStereoViewProjectionMatrix(MonoOrStereoscopicEye eye)
{
    m_SinglePassStereoSupport.UpdateStereoViewProjectionMatrix(eye, false);
}

void GfxDevice::SetStereoMatrix(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix)
{
    m_SinglePassStereoSupport.SetStereoMatrix(eye, param, matrix);
}

void GfxDevice::GetStereoMatrix(MonoOrStereoscopicEye eye, int param, Matrix4x4f& out)
{
    m_SinglePassStereoSupport.GetStereoMatrix(eye, param, out);
}

void GfxDevice::SetStereoViewport(StereoscopicEye eye, const RectT<int>& rect)
{
    m_SinglePassStereoSupport.SetStereoViewport(eye, rect);
}

void GfxDevice::SetStereoScissorRects(const RectT<int>* rects)
{
    m_SinglePassStereoSupport.SetStereoScissorRects(rects);
}

void GfxDevice::SaveStereoConstants()
{
    m_SinglePassStereoSupport.SaveStereoConstants();
}

void GfxDevice::RestoreStereoConstants()
{
    m_SinglePassStereoSupport.RestoreStereoConstants();
}

void GfxDevice::SetSinglePassStereo(SinglePassStereo mode)
{
    // Setting the mode that is already active does nothing.
    if (int(mode) != m_SinglePassStereo)
        m_SinglePassStereoSupport.SetSinglePassStereo(mode);
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    m_BuiltinParamValues.matrices[kShaderMatViewProj] =
        Multiply(m_BuiltinParamValues.matrices[kShaderMatProj], m_BuiltinParamValues.matrices[kShaderMatView]);
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_WorldViewMatrixStale)
    {
        // View times world, recomputed on the first read after either matrix changed. This runs in
        // a const method, so concurrent readers of a stale matrix would both write the cache.
        m_WorldViewMatrix = Multiply(m_BuiltinParamValues.matrices[kShaderMatView], m_WorldMatrix);
        m_WorldViewMatrixStale = false;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix() const
{
    return m_BuiltinParamValues.matrices[kShaderMatView];
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.matrices[kShaderMatProj];
}

// Converts a projection made for OpenGL clip space, where depth runs from -w to w. Row 2 produces
// clip z, row 1 clip y and row 3 clip w, so changing whole rows changes the output for every
// vertex in the same way.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLDepth, bool invertY) const
{
    const bool reversed = GetGraphicsCaps().usesReverseZ;
    if (usesOpenGLDepth)
    {
        // The depth range stays -w to w here, so reversing it only takes a sign change. invertY
        // has no effect on this path, which returns before it is looked at.
        if (reversed)
        {
            for (int column = 0; column < 4; ++column)
                m.Get(2, column) = -m.Get(2, column);
        }
        return;
    }
    if (invertY)
    {
        for (int column = 0; column < 4; ++column)
            m.Get(1, column) = -m.Get(1, column);
    }
    // Maps depth to 0..w. With scale 0.5 a z of -w gives -0.5w + 0.5w = 0 and a z of w gives w.
    // With -0.5 the ends swap: -w gives w and w gives 0, so near is 1 and far is 0 after the
    // divide.
    const float scale = reversed ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = scale * m.Get(2, column) + 0.5f * m.Get(3, column);
}

GpuProgram* GfxDevice::CreateGpuProgram(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                        CreateGpuProgramOutput& output)
{
    return ::CreateGpuProgram(type, source, output);
}

void GfxDevice::InsertCustomBlitCallbackAndData(void (*callback)(int, void*), VorlaRenderingExtCustomBlitParams& params)
{
    const int kCustomBlitEvent = 6;
    // Passes the address of params, so the record must stay valid until the callback has run.
    InsertCustomMarkerCallbackAndData(callback, kCustomBlitEvent, &params, 0);
}

void GfxDevice::DestroyGpuProgram(const GpuProgram* program)
{
    if (program == nullptr)
        return;
    GpuProgram* owned = const_cast<GpuProgram*>(program);
    // Programs are released under kMemGfxDevice, whatever label this device was created with.
    VORLA_DELETE(owned, kMemGfxDevice);
}

// Finds or makes a buffer that repeats one constant vertex, for meshes that lack a stream. The
// reference into the array lets the code below replace the stored pointer directly. The buffer
// stays the device's property, and a later call for more vertices may delete it, so callers should
// not keep the pointer.
GfxBuffer* GfxDevice::GetDefaultVertexBuffer(GfxDefaultVertexBufferType type, size_t vertexCount, uint32_t& stride)
{
    GfxBuffer*& buffer = m_DefaultVertexBuffers[type];
    // With a stride of 0 every vertex reads the same element, so the size does not matter and the
    // stored buffer is returned as it is, even if it is null.
    if (GetGraphicsCaps().hasZeroStrideDefaultStreams)
    {
        stride = 0;
        return buffer;
    }
    stride = kDefaultVertexStrides[type];
    // A request for no vertices is treated as one, so the buffer never has size 0.
    const size_t count = std::max<size_t>(vertexCount, 1);
    if (buffer != nullptr && buffer->GetBufferSize() >= count * stride)
        return buffer;
    if (buffer != nullptr)
        DeleteBuffer(buffer);
    // Rounding up keeps slowly growing requests from making a new buffer each time. For 100 normal
    // and tangent vertices, 128 x 28 = 3584 bytes are made, and requests up to 128 vertices then
    // reuse them.
    const size_t vertices = NextPowerOfTwo(count);
    dynamic_array<uint8_t> data(vertices * stride, kMemTempAlloc);
    for (size_t i = 0; i < vertices; ++i)
    {
        const void* vertex = type == kGfxDefaultVertexBufferNormalTangent ? static_cast<const void*>(kDefaultNormalTangentVertex)
                                                                           : static_cast<const void*>(kDefaultColorVertex);
        memcpy(data.data() + i * stride, vertex, stride);
    }
    GfxBufferDesc desc = {};
    desc.size = static_cast<uint32_t>(vertices * stride);
    desc.target = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeImmutable;
    desc.stride = stride;
    buffer = CreateBuffer(desc, data.data(), 0);
    return buffer;
}

void GfxDevice::CreateDefaultVertexBuffers()
{
    // The stride is required by the call but not needed here; the aim is to have both buffers in
    // place.
    uint32_t stride = 0;
    GetDefaultVertexBuffer(kGfxDefaultVertexBufferBlackWhite, 1, stride);
    GetDefaultVertexBuffer(kGfxDefaultVertexBufferNormalTangent, 1, stride);
}

void GfxDevice::DrawBuffers(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                            VertexDeclaration*, ShaderChannelMask)
{
}

void GfxDevice::ScheduleGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                             unsigned count)
{
    // The empty fence means that the jobs wait for nothing and can start at once.
    m_GeometryJobTasks.ScheduleGeometryJobs(*this, function, instructions, count, false, JobFence());
}

void GfxDevice::ScheduleGeometryJobsDependsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                                    unsigned count, const JobFence& dependsOn)
{
    m_GeometryJobTasks.ScheduleGeometryJobs(*this, function, instructions, count, false, dependsOn);
}

void GfxDevice::RunGeometryJobsInternal(GeometryJobFunc function, const GeometryJobInstruction* instructions,
                                        unsigned count)
{
    m_GeometryJobTasks.RunGeometryJobsHere(*this, function, instructions, count);
}

void GfxDevice::ScheduleDynamicVBOGeometryJobsInternal(DynamicVBOGeometryJobFunc function,
                                                       DynamicVBOGeometryJobCleanupFunc cleanup,
                                                       DynamicVBOGeometryJobScheduledFunc onScheduled,
                                                       DynamicVBOGeometryJobData* data, unsigned count,
                                                       GfxPrimitiveType primitive, DynamicVBOChunkHandle* handle)
{
    m_GeometryJobTasks.ScheduleDynamicVBOGeometryJobs(*this, function, cleanup, onScheduled, data, count, primitive,
                                                      handle);
}

void GfxDevice::PutGeometryJobFence(UniqueSmallID id)
{
    // An id that was already put, or that belongs to a frame that has ended, is ignored, so
    // putting it twice does no harm.
    if (!m_GeometryJobIDs.Exists(id))
        return;
    m_GeometryJobIDs.DestroyID(id);
    // The low bits of the id are the task index and the rest tell reuses of that index apart: id
    // 0x03000005 names task 5.
    m_GeometryJobTasks.PutGeometryJobFence(*this, id & kUniqueSmallIDIndexMask);
}

void GfxDevice::EndGeometryJobFrame()
{
    m_GeometryJobTasks.EndGeometryJobFrame(*this);
    // Makes the ids of the finished frame unknown, so a late put of one of them is dropped by
    // PutGeometryJobFence.
    m_GeometryJobIDs.DestroyAllIndices();
}

void GfxDevice::BeginDynamicBatching(ShaderChannelMask channels, ShaderChannelMask availableChannels, uint32_t stride,
                                     VertexDeclaration* declaration, size_t maxVertices, size_t maxIndices,
                                     GfxPrimitiveType primitive)
{
    DynamicBatchingState& batch = m_DynamicBatching;
    // Starts from a clean state, so counts left by an earlier batch cannot leak into this one.
    batch = DynamicBatchingState();
    batch.startTicks = GetBatchingTicks();
    batch.channels = channels;
    batch.availableChannels = availableChannels;
    batch.stride = stride;
    batch.declaration = declaration;
    batch.maxVertices = uint32_t(maxVertices);
    batch.maxIndices = uint32_t(maxIndices);
    batch.primitive = primitive;
    GfxPrimitiveType chunkPrimitive = primitive;
    if (primitive == kPrimitiveQuads)
    {
        // Each quad of 4 indices becomes two triangles of 6, so room for 8 quad indices becomes
        // room for 12. The chunk then has to be requested as triangles.
        batch.maxIndices = batch.maxIndices / 4 * 6;
        chunkPrimitive = kPrimitiveTriangles;
    }
    // An index takes 2 bytes. If no chunk is granted, active stays false, and DynamicBatchMesh and
    // EndDynamicBatching then do nothing.
    batch.active = GetDynamicVBO().GetChunk(stride, batch.maxVertices, 2, batch.maxIndices, chunkPrimitive, &batch.chunk);
    batch.vertexWrite = static_cast<uint8_t*>(batch.chunk.vbPtr);
    batch.indexWrite = batch.chunk.ibPtr;
}

void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 GfxTransformVerticesFlags flags, uint32_t extra)
{
    DynamicBatchingState& batch = m_DynamicBatching;
    if (!batch.active)
        return;
    const uint16_t* source = indices;
    uint32_t count = indexCount;
    if (batch.primitive == kPrimitiveQuads)
    {
        // Reserves the translated size, so 8 quad indices give 12 triangle indices. The list is a
        // member, and the next quad mesh overwrites it.
        m_DynamicBatchQuadIndices.resize_uninitialized(indexCount / 4 * 6);
        TranslateQuadIndexBufferToTriangleList(m_DynamicBatchQuadIndices.data(), indices, indexCount);
        source = m_DynamicBatchQuadIndices.data();
        count = indexCount / 4 * 6;
    }
    const bool strip = batch.primitive == kPrimitiveTriangleStrip;
    // A join and an odd strip's repeated index come on top of the mesh's own.
    const uint32_t worstIndices = count + (strip ? 3 : 0);
    // A mesh that would write past the chunk is left out rather than overrun it.
    if (batch.vertices + vertexCount > batch.maxVertices || batch.indices + worstIndices > batch.maxIndices)
        return;
    // batch.vertices still counts the earlier meshes alone, which is where this mesh's vertices
    // will start in the chunk. It must therefore be raised after the indices are written, not
    // before.
    const size_t written = TransformIndices(batch.indexWrite, source, 0, count, firstVertex, batch.vertices, strip);
    TransformVertices(batch.vertexWrite, matrix, data, firstVertex, vertexCount, batch.channels, flags, extra);
    batch.indexWrite += written;
    batch.vertexWrite += size_t(vertexCount) * batch.stride;
    // Advances by what was really written. For strips this can be less than the worst case that
    // was checked above, so the unused room stays available to the next mesh.
    batch.indices += uint32_t(written);
    batch.vertices += vertexCount;
    ++batch.meshes;
}

void GfxDevice::EndDynamicBatching(TransformType transformType)
{
    DynamicBatchingState& batch = m_DynamicBatching;
    if (!batch.active)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk is released with the counts actually used before it is drawn, since the draw must
    // not start while the chunk is still open for writing.
    vbo.ReleaseChunk(batch.chunk, batch.vertices, batch.indices);
    // DynamicBatchMesh already applied each mesh's matrix to its vertices, so the batch is drawn
    // with an identity world matrix. The transform type still matters, as it selects the back-face
    // mode.
    SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
    vbo.DrawChunk(batch.chunk, batch.channels, batch.availableChannels, batch.declaration, nullptr, 0);
    GfxDeviceStats::Draws& draws = m_Stats.m_Draws;
    ++draws.dynamicBatches;
    draws.dynamicBatchedMeshes += batch.meshes;
    // Quads were written as triangle indices.
    const GfxPrimitiveType written = batch.primitive == kPrimitiveQuads ? kPrimitiveTriangles : batch.primitive;
    draws.dynamicBatchedPrimitives += GetBatchPrimitiveCount(written, batch.indices);
    draws.dynamicBatchedVertices += batch.vertices;
    draws.dynamicBatchingTicks += GetBatchingTicks() - batch.startTicks;
    // Closes the batch, so a second end without a new begin releases and draws nothing.
    batch.active = false;
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->Vertex(x, y, z);
}

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->Normal(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate != nullptr)
        m_Immediate->Color(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->TexCoordAll(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int set, float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->TexCoord(set, x, y, z);
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType primitive, ShaderChannelMask channels)
{
    if (m_Immediate != nullptr)
        m_Immediate->Begin(primitive, channels, DrawImmediate::kDrawFlagsNone);
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate != nullptr)
        m_Immediate->End();
}

// Hands out one temporary block per constant buffer, 16-byte aligned and not cleared, so the
// writer must fill every byte it needs. UnmapConstantBuffers uploads and frees the blocks and must
// be called with the same count and order.
void GfxDevice::MapConstantBuffers(void** blocks, const CbKey*, unsigned long* sizes, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        blocks[i] = VORLA_MALLOC_ALIGNED(kMemTempAlloc, sizes[i], 16);
}

void GfxDevice::UnmapConstantBuffers(JobFence& fence, void** blocks, const CbKey* keys, unsigned long* sizes,
                                     unsigned long count)
{
    // Jobs may still be writing the blocks, so they have to finish before anything is uploaded or
    // freed.
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    for (unsigned long i = 0; i < count; ++i)
    {
        // The block is freed on the next line, so UpdateConstantBuffer has to be done with the
        // bytes when it returns.
        UpdateConstantBuffer(keys[i], blocks[i], sizes[i]);
        VORLA_FREE(kMemTempAlloc, blocks[i]);
        blocks[i] = nullptr;
    }
}

void GfxDevice::StoreContextData(GfxContextData* data) const
{
    data->builtinParamValues = m_BuiltinParamValues;
    data->worldMatrix = m_WorldMatrix;
    data->projectionMatrix = m_ProjectionMatrix;
    data->worldViewMatrix = m_WorldViewMatrix;
    // The flag goes along with the cached matrix. Without it the receiver could take an outdated
    // world-view matrix for a current one.
    data->worldViewMatrixStale = m_WorldViewMatrixStale;
    data->insideFrame = m_InsideFrame;
    data->activeCubemapFace = m_ActiveCubemapFace;
    data->activeMipLevel = m_ActiveMipLevel;
    data->activeDepthSlice = m_ActiveDepthSlice;
    data->stereoActiveEye = m_StereoActiveEye;
    data->singlePassStereo = m_SinglePassStereo;
    data->singlePassStereoEyeMask = m_SinglePassStereoEyeMask;
    data->invertProjectionMatrix = m_InvertProjectionMatrix;
    data->userBackfaceMode = m_UserBackfaceMode;
    data->forceCullMode = m_ForceCullMode;
    data->globalDepthBiasFactor = m_GlobalDepthBiasFactor;
    data->globalDepthBiasUnits = m_GlobalDepthBiasUnits;
}

// Restores what StoreContextData saved, field by field, so a field added to one list must be added
// to the other. The remembered identity-view product is not part of the record and need not be,
// because SetViewMatrix checks it against the matrices themselves.
void GfxDevice::ApplyContextData(GfxContextData* data)
{
    m_BuiltinParamValues = data->builtinParamValues;
    m_WorldMatrix = data->worldMatrix;
    m_ProjectionMatrix = data->projectionMatrix;
    m_WorldViewMatrix = data->worldViewMatrix;
    m_WorldViewMatrixStale = data->worldViewMatrixStale;
    m_InsideFrame = data->insideFrame;
    m_ActiveCubemapFace = data->activeCubemapFace;
    m_ActiveMipLevel = data->activeMipLevel;
    m_ActiveDepthSlice = data->activeDepthSlice;
    m_StereoActiveEye = data->stereoActiveEye;
    m_SinglePassStereo = data->singlePassStereo;
    m_SinglePassStereoEyeMask = data->singlePassStereoEyeMask;
    m_InvertProjectionMatrix = data->invertProjectionMatrix;
    m_UserBackfaceMode = data->userBackfaceMode;
    m_ForceCullMode = static_cast<CullMode>(data->forceCullMode);
    m_GlobalDepthBiasFactor = data->globalDepthBiasFactor;
    m_GlobalDepthBiasUnits = data->globalDepthBiasUnits;
}

void GfxDevice::CopyContextDataFrom(const GfxDevice* other)
{
    GfxContextData* data = VORLA_NEW(GfxContextData, kMemTempAlloc)();
    other->StoreContextData(data);
    // The record lives just for this copy. Going through it keeps the copied fields the same as in
    // a stored context.
    ApplyContextData(data);
    VORLA_DELETE(data, kMemTempAlloc);
}

void GfxThreadableDevice::SetShadersMainThread(const Lumaq::SubPrograms&, const ShaderPropertySheet*,
                                               const ShaderPropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::SetShadersThreadable(GpuProgram* const*, const GpuProgramParameters* const*,
                                               const uint8_t* const*)
{
}

void GfxDevice::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                            const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                            ShaderChannelMask channels)
{
    // A missing index buffer, or one without a stride in its description, counts as having 16-bit
    // indices.
    const int indexStride = indexBuffer != nullptr && indexBuffer->desc.stride != 0 ? int(indexBuffer->desc.stride) : 2;
    DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, declaration, channels);
}

bool GfxDevice::ShouldIssueDrawCall(int eye, uint32_t targetEyeMask, int swapEyes) const
{
    // The eye mask matters in stereo mode 1 alone; in other modes each draw is issued.
    if (m_SinglePassStereo != 1)
        return true;
    uint32_t bit = eye == 0 ? 1u : 2u;
    // Swapping exchanges the eyes before the test. With eye 1 and mask 1 the bit is 2 and the draw
    // is skipped; with the swap the bit becomes 1 and the draw is issued.
    if (swapEyes != 0)
        bit = bit == 1u ? 2u : 1u;
    return (targetEyeMask & bit) != 0;
}

void GfxDevice::InsertCustomMarkerCallback(void (*callback)(int), int eventID)
{
    // Plugin code can change the graphics API's state behind the device's back, so what the device
    // remembers is dropped on both sides of the call.
    BeforePluginRender();
    callback(eventID);
    AfterPluginRender();
}

void GfxDevice::InsertCustomMarker(int eventID)
{
    PluginsRenderMarker(eventID);
}

void GfxDevice::AddAsyncJobFence(const JobFence& fence)
{
    m_AsyncJobFences.push_back(fence);
}

void GfxDevice::EndAsyncJobFrame()
{
    // Waits from the newest fence to the oldest. The index runs one above the entry because an
    // unsigned counter cannot drop below 0 to end the loop.
    for (size_t i = m_AsyncJobFences.size(); i > 0; --i)
        CompleteFenceInternal(m_AsyncJobFences[i - 1]);
    m_AsyncJobFences.clear();
    if (GPUFencePoolExists())
        GetGPUFencePoolHooks().clearCompletedFences();
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    // Without a registered hook the data is left as it is, because this code does not know how to
    // free it.
    if (data != nullptr && GetGfxDeviceSharedDataHooks().releaseSharedMeshData != nullptr)
        GetGfxDeviceSharedDataHooks().releaseSharedMeshData(data);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data != nullptr && GetGfxDeviceSharedDataHooks().releaseSharedTextureData != nullptr)
        GetGfxDeviceSharedDataHooks().releaseSharedTextureData(data);
}

void GfxDevice::ReleaseAsyncCommandHeader(GfxDeviceAsyncCommand::Arg* arg)
{
    if (arg != nullptr)
        arg->Release();
}

void GfxDevice::ExecuteAsync(int count, GfxDeviceAsyncCommand::Function function,
                             GfxDeviceAsyncCommand::ArgScratch** scratches, const GfxDeviceAsyncCommand::Arg* arg,
                             const JobFence& fence)
{
    // The fence is const and may be shared, so it is waited for without being cleared.
    SyncFenceNoClear(fence);
    for (int i = 0; i < count; ++i)
    {
        // Runs the calls one after another on the calling thread, so they may use the device
        // directly. Each scratch is cleaned up right after its call and must not be used
        // afterwards.
        scratches[i]->device = this;
        function(scratches[i], arg);
        scratches[i]->ThreadedCleanup();
    }
}

void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, TextureID textureID)
{
    if (GetGfxDeviceAsyncUploadHooks().asyncResourceUpload != nullptr)
        GetGfxDeviceAsyncUploadHooks().asyncResourceUpload(*this, timeSliceMs, bufferSizeMB, textureID);
}

void GfxDevice::SyncAsyncResourceUpload(TextureID textureID, const AsyncFence& fence, int bufferSizeMB)
{
    if (GetGfxDeviceAsyncUploadHooks().syncAsyncResourceUpload != nullptr)
        GetGfxDeviceAsyncUploadHooks().syncAsyncResourceUpload(*this, textureID, fence, bufferSizeMB);
}

int GfxDevice::GetActiveRenderTargets(RenderSurfaceHandle (&color)[kMaxSupportedRenderTargets],
                                      RenderSurfaceHandle& depth) const
{
    // Entries of color past the returned count are left untouched, so callers have to go by the
    // count.
    const int count = std::min<int>(GetActiveRenderTargetCount(), kMaxSupportedRenderTargets);
    for (int i = 0; i < count; ++i)
        color[i] = GetActiveRenderColorSurface(i);
    depth = GetActiveRenderDepthSurface();
    return count;
}

int GfxDevice::GetActiveRenderSurfaceWidth() const
{
    const RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    // Without a valid first colour surface the size is 0, also when a depth surface alone is
    // bound.
    return surface.IsValid() ? surface.object->width : 0;
}

int GfxDevice::GetActiveRenderSurfaceHeight() const
{
    const RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface.IsValid() ? surface.object->height : 0;
}

bool GfxDevice::IsRenderingToBackBuffer() const
{
    const RenderSurfaceHandle surface = GetActiveRenderColorSurface(0);
    return surface.IsValid() && surface.object->backBuffer;
}

bool GfxDevice::IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat, DepthBufferFormat)
{
    // Checks the size alone; both format arguments are ignored. A side equal to the limit is
    // accepted.
    const uint32_t limit = static_cast<uint32_t>(GetGraphicsCaps().maxRenderTextureSize);
    return width <= limit && height <= limit;
}

TextureID GfxDevice::CreateTextureID()
{
    return TextureID(s_TextureIDGenerator.fetch_add(1, std::memory_order_seq_cst) + 1);
}

TextureID CreateTextureID()
{
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        return device->CreateTextureID();
    // Before a real device exists, ids come from the same counter as in
    // GfxDevice::CreateTextureID, so an early id does not clash with a later one made there.
    return TextureID(s_TextureIDGenerator.fetch_add(1, std::memory_order_seq_cst) + 1);
}

void FreeTextureID(TextureID id)
{
    // Without a real device there is nobody to return the id to, and the call does nothing.
    if (GfxDevice* device = GetUncheckedRealGfxDevice())
        device->FreeTextureID(id);
}

void GfxDevice::RegisterNativeTexture(TextureID id, intptr_t nativeTexture, TextureDimension)
{
    TextureIdMap::UpdateTexture(id, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID id)
{
    TextureIdMap::RemoveTexture(id);
}

void GfxDevice::SwapDynamicVBOBuffers(uint32_t frame)
{
    GetDynamicVBO().SwapBuffers(frame);
}

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetFrame();
}

void GfxDevice::BeginFrameStats()
{
    m_Stats.BeginFrameStats();
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndClientFrameStats();
}

void GfxDevice::SaveDrawStats()
{
    // There is one saved set, so a second save before a restore replaces the first; saves do not
    // nest.
    m_SavedStats.CopyCountersAndFrameTimes(m_Stats);
}

void GfxDevice::RestoreDrawStats()
{
    m_Stats.CopyCountersAndFrameTimes(m_SavedStats);
}

void GfxDevice::SetGlobalDepthBias(float factor, float units)
{
    m_GlobalDepthBiasFactor = factor;
    m_GlobalDepthBiasUnits = units;
}

void GfxDevice::GetGlobalDepthBias(float& factor, float& units) const
{
    factor = m_GlobalDepthBiasFactor;
    units = m_GlobalDepthBiasUnits;
}

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    return ComputeBufferID(s_ComputeBufferIDGenerator.fetch_add(1, std::memory_order_seq_cst) + 1);
}

void GfxDevice::ComputeSkinning(const VertexStreamSource& source, GfxBuffer* skin, ComputeSkinPoseBuffer* pose,
                                GfxBuffer* output, int vertexCount, int bonesPerVertex, ShaderChannelMask channels)
{
    constexpr ShaderChannelMask kPosition = 1u << 0, kNormal = 1u << 1, kTangent = 1u << 7;
    // Positions are required, and normals and tangents are the only additions accepted. A mask
    // with any other channel is rejected whole, not cut down.
    if ((channels & kPosition) == 0 || (channels & ~(kPosition | kNormal | kTangent)) != 0)
        return;
    const GfxDeviceShaderHooks& hooks = GetGfxDeviceShaderHooks();
    if (hooks.dispatchComputeSkinning == nullptr)
        return;
    // Groups of 4 kernels per bone count, with 1 added for normals and 2 for tangents. One bone
    // with positions alone gives 0, two bones with normals give 1 x 4 + 1 = 5, and four bones with
    // both give 2 x 4 + 3 = 11.
    const int kernel = (bonesPerVertex / 2) * 4 + ((channels & kNormal) != 0 ? 1 : 0) + ((channels & kTangent) != 0 ? 2 : 0);
    // A null buffer becomes a default id, so the hook is called even when one of the buffers is
    // missing.
    auto id = [](const GfxBuffer* buffer) { return buffer != nullptr ? buffer->desc.computeID : ComputeBufferID(); };
    hooks.dispatchComputeSkinning(kernel, vertexCount, id(pose), id(source.buffer), id(skin), id(output));
}

// Takes over info and frees it on every path, so the caller must not touch it afterwards.
void GfxDevice::UpdateComputeSkinPoseBuffer(ComputeSkinPoseBuffer* pose, SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // The wait comes before the checks on pose, because the job writes into the block that is
    // freed at the end even when nothing is uploaded.
    if (!info->fence.IsEmpty())
        CompleteFenceInternal(info->fence);
    const size_t bytes = size_t(std::max(info->boneCount, 0)) * sizeof(Matrix4x4f);
    if (pose != nullptr && bytes != 0)
    {
        if (void* out = BeginBufferWrite(pose, 0, bytes))
        {
            memcpy(out, info->poseMatrices, bytes);
            EndBufferWrite(pose, bytes);
        }
    }
    info->Deallocate();
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
    {
        Mutex::AutoLock lock(s_DynamicVBOMutex);
        if (m_DynamicVBO == nullptr)
            m_DynamicVBO = CreateDynamicVBO();
    }
    return *m_DynamicVBO;
}

void GfxDevice::DeleteDynamicVBO()
{
    if (m_DynamicVBO != nullptr)
        VORLA_DELETE(m_DynamicVBO, m_MemoryLabel);
}

// Must run while the back end can still delete buffers. The pointers are cleared, so OnDelete does
// not free the immediate drawer again, and GetDefaultVertexBuffer makes new buffers if asked on
// devices without zero-stride streams.
void GfxDevice::CleanupSharedBuffers()
{
    if (m_Immediate != nullptr)
    {
        VORLA_DELETE(m_Immediate, m_MemoryLabel);
        m_Immediate = nullptr;
    }
    for (GfxBuffer*& buffer : m_DefaultVertexBuffers)
    {
        if (buffer != nullptr)
        {
            DeleteBuffer(buffer);
            buffer = nullptr;
        }
    }
}

void GfxDevice::OnCreateBuffer(GfxBuffer* buffer)
{
    // Unlinks a buffer that is already in the list, so registering it again moves it to the end
    // and does not corrupt the links.
    OnDeleteBuffer(buffer);
    buffer->listPrev = m_LiveBuffers->listPrev;
    buffer->listNext = m_LiveBuffers;
    m_LiveBuffers->listPrev->listNext = buffer;
    m_LiveBuffers->listPrev = buffer;
}

void GfxDevice::OnDeleteBuffer(GfxBuffer* buffer)
{
    if (!buffer->IsInList())
        return;
    buffer->listPrev->listNext = buffer->listNext;
    buffer->listNext->listPrev = buffer->listPrev;
    // Null links mark a buffer as unlisted, which makes a second removal harmless.
    buffer->listPrev = buffer->listNext = nullptr;
}

int GfxDevice::GetLiveBufferCount() const
{
    int count = 0;
    // Walks the whole ring until it is back at the head, which is not counted; the cost grows with
    // the number of buffers.
    for (const GfxBuffer* b = m_LiveBuffers->listNext; b != m_LiveBuffers; b = b->listNext)
        ++count;
    return count;
}

bool GfxDevice::IsViewportFullscreen() const
{
    const RectT<int> viewport = GetViewport();
    // A mip level halves each side per step and stops at 1. A 1024 x 512 surface at level 3 is
    // compared as 128 x 64, and at level 10 as 1 x 1.
    const int width = std::max(1, GetActiveRenderSurfaceWidth() >> m_ActiveMipLevel);
    const int height = std::max(1, GetActiveRenderSurfaceHeight() >> m_ActiveMipLevel);
    return viewport.x == 0 && viewport.y == 0 && viewport.width == width && viewport.height == height;
}

void GfxDevice::CommonReloadResources(uint32_t flags)
{
    const GfxDeviceTextureHooks& textures = GetGfxDeviceTextureHooks();
    // The flags are separate bits: 5 reloads the textures and then releases the render textures,
    // while 2 does nothing but log an error.
    if ((flags & 4) != 0 && textures.reloadAllTextures != nullptr)
        textures.reloadAllTextures();
    if ((flags & 2) != 0)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) != 0 && textures.releaseAllRenderTextures != nullptr)
        textures.releaseAllRenderTextures();
}

bool GfxDevice::HasGPUFencePassed(void* fence)
{
    // The question goes to the real device, since a client in front of it does not own the fence.
    return GetRealGfxDevice().HasGPUFencePassedImpl(fence);
}

void GfxDevice::ReleaseGPUFence(void* fence)
{
    GetRealGfxDevice().ReleaseGPUFenceImpl(fence);
}

void GfxDevice::EndGraphicsJobsLate()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.ShouldJobsSyncAtEndOfFrame())
        return;
    // Outstanding jobs are completed first, because they may still be writing to memory that the
    // buffer swap hands on.
    device.EndAsyncJobFrame();
    // The previous frame index: the render side then counts the frame the main side starts.
    device.SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
    if (GPUFencePoolExists())
        GetGPUFencePoolHooks().clearCompletedFences();
}

// Maps a set of requirement bits to a level from 0 to 7. The first chain looks for the highest
// complete level, and the steps after it raise the result when a single bit needs more. Bits 0 and
// 4 match level 0 as a set, but bit 4 alone asks for level 2, so the result is 2.
int GetApproximateShaderTargetLevelFromRequirementsMask(uint32_t a)
{
    auto all = [a](uint32_t mask) { return (a & mask) == mask; };
    int level;
    if (all(0x3DFF7))
        level = 7;
    else if (all(0x1FF7))
        level = 4;
    else if (all(0xFF7))
        level = 3;
    else if (all(0xE3))
        level = 2;
    else if (all(0x21))
        level = 1;
    else if ((a & 1) != 0)
        level = 0;
    else
        level = -1;
    // This mask lacks bit 12, which level 4 needs, so a match shows up as level 3 above and is
    // raised to 5 here. With bit 12 also set the chain gives 4, and the test of bit 14 below gives
    // 5.
    if (level < 4 && all(0xCFF7))
        level = 5;
    if (level < 6)
    {
        if (all(0x31FF7))
            level = 6;
        if (level < 2 && (a & (1u << 4)) != 0)
            level = 2;
        if (level < 3 && (a & ((1u << 10) | (1u << 11))) != 0)
            level = 3;
        if (level < 4 && (a & (1u << 12)) != 0)
            level = 4;
        if (level < 5 && (a & (1u << 14)) != 0)
            level = 5;
        if (level < 6 && (a & (1u << 17)) != 0)
            level = 6;
        // Bits 14 and 17 together, or bit 18 alone, need the top level. 0x20001 ends at level 6,
        // while 0x24001 ends at 7.
        if (all(0x24000) || (a & (1u << 18)) != 0)
            level = 7;
    }
    // Sets that match nothing, such as an empty mask, count as level 2 and not as the lowest.
    return level == -1 ? 2 : level;
}

int GetShaderModelNumericValueFromRequirementsMask(uint32_t requirements)
{
    // Indexed by level, so its eight entries must stay in step with the levels 0 to 7: level 2
    // gives 30 and level 7 gives 50.
    static const int kShaderTargetToShaderModelNumber[] = { 20, 25, 30, 35, 40, 45, 46, 50 };
    return kShaderTargetToShaderModelNumber[GetApproximateShaderTargetLevelFromRequirementsMask(requirements)];
}

namespace
{
int DivideOrZero(int64_t numerator, int64_t divisor)
{
    // An empty source size gives 0 instead of a division by zero; other results are cut towards
    // zero.
    if (divisor == 0)
        return 0;
    if (divisor == -1)
        return static_cast<int>(-numerator);
    return static_cast<int>(numerator / divisor);
}
} // namespace

// Fits a source of sw x sh into dw x dh, keeps its proportions and centres it. 1920 x 1080 into
// 1024 x 1024 gives a height of 1080 x 1024 / 1920 = 576 at y = 224. 800 x 600 into 1920 x 1080
// gives a width of 1440 at x = 240.
RectT<int> GetDrawRect(int sw, int sh, int dw, int dh)
{
    const int fitH = DivideOrZero(int64_t(sh) * dw, sw);
    const int fitW = DivideOrZero(int64_t(sw) * dh, sh);
    // Compares the aspect ratios by cross multiplication, which avoids rounding and a zero
    // divisor. The products are 64-bit, as two large ints would overflow 32 bits. A source
    // narrower than the target fills the height, any other fills the width.
    if (int64_t(sw) * dh < int64_t(sh) * dw)
        return RectT<int>((dw - fitW) / 2, 0, fitW, dh);
    return RectT<int>(0, (dh - fitH) / 2, dw, fitH);
}
