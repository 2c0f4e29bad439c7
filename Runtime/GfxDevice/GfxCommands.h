/*
 * Defines the format in which the threaded device's client passes work to its worker: an int32 id
 * names the next command, and fixed-size records carry the arguments of commands that take several
 * values. A record travels as raw memory, so its field order, widths and padding all belong to the
 * format, and a size check directly after each record stops the build when its size changes. The
 * checked sizes of records that hold pointers are those for 8-byte pointers. A changed record or
 * id has to change on the writing and the reading side together, because one misread length shifts
 * everything that follows in the stream.
 */
#pragma once
// The command ids of the threaded device's command stream. Each id is
// followed by its arguments in a fixed layout that the client writes and the
// worker reads piece by piece (values aligned to 4, pointers and records that
// hold one to 8); there is no length field, so both sides must agree exactly.
// Ids outside this list are never written; the reader logs them.

#include <cstdint>

// The fixed underlying type makes an id take four bytes in the stream whatever values the list
// holds. The values are written out, so removing an entry leaves a gap and does not renumber the
// ids after it.
enum GfxCommand : int32_t
{
    // Numbering starts at 10001, so a zero word or a small count that is mistaken for an id
    // matches no entry.
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxBufferedFrames = 10002,
    kGfxCmd_Clear = 10003,
    kGfxCmd_SetUserBackfaceMode = 10004,
    kGfxCmd_SetForceCullMode = 10005,
    kGfxCmd_SetInvertProjectionMatrix = 10006,
    kGfxCmd_RenderTargetBarrier = 10007,
    kGfxCmd_CreateBlendState = 10008,
    kGfxCmd_CreateDepthState = 10009,
    kGfxCmd_CreateStencilState = 10010,
    kGfxCmd_CreateRasterState = 10011,
    kGfxCmd_SetBlendState = 10012,
    kGfxCmd_SetDepthState = 10013,
    kGfxCmd_SetStencilState = 10014,
    kGfxCmd_SetRasterState = 10015,
    kGfxCmd_SetSRGBWrite = 10016,
    kGfxCmd_SetWorldMatrix = 10017,
    kGfxCmd_SetViewMatrix = 10018,
    kGfxCmd_SetProjectionMatrix = 10019,
    kGfxCmd_UpdateViewProjectionMatrix = 10020,
    kGfxCmd_SetStereoMatrix = 10021,
    kGfxCmd_UpdateStereoViewProjectionMatrix = 10022,
    kGfxCmd_SetSinglePassStereoEyeMask = 10023,
    kGfxCmd_SaveStereoConstants = 10024,
    kGfxCmd_RestoreStereoConstants = 10025,
    kGfxCmd_SetBackfaceMode = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetStereoViewport = 10028,
    kGfxCmd_SetStereoScissorRects = 10029,
    kGfxCmd_SetScissorRect = 10030,
    kGfxCmd_DisableScissor = 10031,
    kGfxCmd_SetTextures = 10032,
    kGfxCmd_SetSamplers = 10033,
    kGfxCmd_SetTextureSamplingParams = 10034,
    kGfxCmd_SetShaderPropertiesCopied = 10035,
    kGfxCmd_SetShaderPropertiesShared = 10036,
    kGfxCmd_SetShadersMainThread = 10037,
    kGfxCmd_DestroySubProgram = 10038,
    kGfxCmd_UpdateConstantBuffer = 10039,
    kGfxCmd_AdjustInstancingConstantBufferBindings = 10040,
    kGfxCmd_UnmapConstantBuffers = 10041,
    kGfxCmd_SetStereoConstantBuffers = 10042,
    kGfxCmd_EndGeometryJobFrame = 10043,
    kGfxCmd_PutGeometryJobFence = 10044,
    kGfxCmd_ScheduleGeometryJobsInternal = 10045,
    kGfxCmd_ScheduleDynamicVBOGeometryJobsInternal = 10046,
    // 10047 is unassigned, as are 10122, 10130 to 10137, 10143 to 10151 and 10178. Give each new
    // entry its own value: without one it gets the previous value plus 1, so an entry placed after
    // kGfxCmd_CallDisplayList would share 10129 with kGfxCmd_EndOfList, and an enum accepts that
    // without an error.
    kGfxCmd_BeginDynamicBatching = 10048,
    kGfxCmd_DynamicBatchMesh = 10049,
    kGfxCmd_EndDynamicBatching = 10050,
    kGfxCmd_AddSetPassStat = 10051,
    kGfxCmd_ReleaseSharedMeshData = 10052,
    kGfxCmd_ReleaseSharedTextureData = 10053,
    kGfxCmd_ReleaseAsyncCommandHeader = 10054,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10055,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10056,
    kGfxCmd_UpdateSkinPoseBuffer = 10057,
    kGfxCmd_SkinOnGPU = 10058,
    kGfxCmd_UpdateComputeSkinPoseBuffer = 10059,
    kGfxCmd_CreateColorRenderSurfacePlatform = 10060,
    kGfxCmd_CreateDepthRenderSurfacePlatform = 10061,
    kGfxCmd_SwitchColorRenderSurfaceOutOfFastMemoryPlatform = 10062,
    kGfxCmd_SwitchDepthRenderSurfaceOutOfFastMemoryPlatform = 10063,
    kGfxCmd_SwitchColorRenderSurfaceIntoFastMemoryPlatform = 10064,
    kGfxCmd_SwitchDepthRenderSurfaceIntoFastMemoryPlatform = 10065,
    kGfxCmd_ResizeRenderSurface = 10066,
    kGfxCmd_AliasRenderSurfacePlatform = 10067,
    kGfxCmd_DestroyRenderSurfacePlatform = 10068,
    kGfxCmd_SetScalableBufferFrameData = 10069,
    kGfxCmd_DiscardContents = 10070,
    kGfxCmd_SetRenderTargetsImpl = 10071,
    kGfxCmd_ResolveColorSurface = 10072,
    kGfxCmd_ResolveDepthIntoTexture = 10073,
    kGfxCmd_SetBackBufferColorDepthSurface = 10074,
    kGfxCmd_SetSurfaceFlags = 10075,
    kGfxCmd_GenerateRenderSurfaceMips = 10076,
    kGfxCmd_RegisterNativeTexture = 10077,
    kGfxCmd_UnregisterNativeTexture = 10078,
    kGfxCmd_UploadTexture2D = 10079,
    kGfxCmd_UploadTextureSubData2D = 10080,
    kGfxCmd_UploadTextureCube = 10081,
    kGfxCmd_UploadTexture3D = 10082,
    kGfxCmd_UploadTexture2DArray = 10083,
    kGfxCmd_UploadTextureCubeArray = 10084,
    kGfxCmd_DeleteTexture = 10085,
    kGfxCmd_CreateSparseTexture = 10086,
    kGfxCmd_UploadSparseTextureTile = 10087,
    kGfxCmd_CopyTexture = 10088,
    kGfxCmd_CopyTextureElement = 10089,
    kGfxCmd_CopyTextureRegion = 10090,
    kGfxCmd_BeginFrame = 10091,
    kGfxCmd_EndFrame = 10092,
    kGfxCmd_PresentFrame = 10093,
    kGfxCmd_HandleInvalidState = 10094,
    kGfxCmd_Flush = 10095,
    kGfxCmd_FinishRendering = 10096,
    kGfxCmd_InsertCPUFence = 10097,
    kGfxCmd_ImmediateVertex = 10098,
    kGfxCmd_ImmediateNormal = 10099,
    kGfxCmd_ImmediateColor = 10100,
    kGfxCmd_ImmediateTexCoordAll = 10101,
    kGfxCmd_ImmediateTexCoord = 10102,
    kGfxCmd_ImmediateBegin = 10103,
    kGfxCmd_ImmediateEnd = 10104,
    kGfxCmd_CaptureScreenshot = 10105,
    kGfxCmd_ReadbackImage = 10106,
    kGfxCmd_GrabIntoRenderTexture = 10107,
    kGfxCmd_SetActiveContext = 10108,
    kGfxCmd_ResetFrameStats = 10109,
    kGfxCmd_BeginFrameStats = 10110,
    kGfxCmd_EndFrameStats = 10111,
    kGfxCmd_SaveDrawStats = 10112,
    kGfxCmd_RestoreDrawStats = 10113,
    kGfxCmd_SynchronizeStats = 10114,
    kGfxCmd_SetGlobalDepthBias = 10115,
    kGfxCmd_SetWireframe = 10116,
    kGfxCmd_Quit = 10117,
    kGfxCmd_CreateBuffer = 10118,
    kGfxCmd_DeleteBuffer = 10119,
    kGfxCmd_UpdateBuffer = 10120,
    kGfxCmd_EndBufferWrite = 10121,
    kGfxCmd_DrawBuffers = 10123,
    kGfxCmd_DrawBuffersIndirect = 10124,
    kGfxCmd_ReleaseChunk = 10125,
    kGfxCmd_DrawChunk = 10126,
    kGfxCmd_SwapDynamicVBOBuffers = 10127,
    kGfxCmd_CallDisplayList = 10128,
    kGfxCmd_EndOfList = 10129,
    kGfxCmd_AllocRenderSurface = 10138,
    kGfxCmd_CopyRenderSurfaceDesc = 10139,
    kGfxCmd_DeallocRenderSurface = 10140,
    kGfxCmd_ReleaseThreadOwnership = 10141,
    kGfxCmd_AcquireThreadOwnership = 10142,
    kGfxCmd_InsertCustomMarker = 10152,
    kGfxCmd_InsertPluginTextureUpdateCallback = 10153,
    kGfxCmd_InsertCustomBlitCallbackAndData = 10154,
    kGfxCmd_InsertCustomMarkerCallbackAndData = 10155,
    kGfxCmd_InsertCustomMarkerCallback = 10156,
    kGfxCmd_SetComputeBufferData = 10157,
    kGfxCmd_GetComputeBufferData = 10158,
    kGfxCmd_SetComputeBufferCounterValue = 10159,
    kGfxCmd_CopyComputeBufferCount = 10160,
    kGfxCmd_SetRandomWriteTargetTexture = 10161,
    kGfxCmd_SetRandomWriteTargetBuffer = 10162,
    kGfxCmd_ClearRandomWriteTargets = 10163,
    kGfxCmd_CreateComputeProgram = 10164,
    kGfxCmd_DestroyComputeProgram = 10165,
    kGfxCmd_ResolveComputeProgramResources = 10166,
    kGfxCmd_CreateComputeConstantBuffers = 10167,
    kGfxCmd_DestroyComputeConstantBuffers = 10168,
    kGfxCmd_UpdateComputeConstantBuffers = 10169,
    kGfxCmd_SetComputeProgram = 10170,
    kGfxCmd_UpdateComputeResources = 10171,
    kGfxCmd_DispatchComputeProgram = 10172,
    kGfxCmd_DispatchComputeProgramIndirect = 10173,
    kGfxCmd_DrawNullGeometry = 10174,
    kGfxCmd_DrawNullGeometryIndirect = 10175,
    kGfxCmd_DrawIndexedNullGeometry = 10176,
    kGfxCmd_DrawIndexedNullGeometryIndirect = 10177,
    kGfxCmd_DestroyGpuProgram = 10179,
    kGfxCmd_SetStereoTarget = 10180,
    kGfxCmd_EndStereoEye = 10181,
    kGfxCmd_SetSinglePassStereo = 10182,
    kGfxCmd_SendVRDeviceEvent = 10183,
    kGfxCmd_BeginRenderPassImpl = 10184,
    kGfxCmd_NextSubPassImpl = 10185,
    kGfxCmd_EndRenderPassImpl = 10186,
    kGfxCmd_ExecuteCommandQueue = 10187,
    kGfxCmd_EndOfCommandQueue = 10188,
    kGfxCmd_CreateGpuProgram = 10189,
    kGfxCmd_SetTextureName = 10190,
    kGfxCmd_SetRenderSurfaceName = 10191,
    kGfxCmd_SetBufferName = 10192,
    kGfxCmd_SetGpuProgramName = 10193,
    kGfxCmd_SetComputeProgramName = 10194,
    kGfxCmd_SetDisplayTarget = 10195,
    kGfxCmd_AsyncResourceUpload = 10196,
    kGfxCmd_SyncAsyncResourceUpload = 10197,
    kGfxCmd_SetTargetQueueType = 10198,
    kGfxCmd_CreateGPUFence = 10199,
    // The highest id. A range test from 10001 to 10200 would still let the unassigned values
    // through, so an id has to be matched against the names.
    kGfxCmd_WaitOnGPUFence = 10200,
};

// Multi-value argument records, copied whole in their in-memory layout.
struct GfxCmdClear
{
    uint32_t flags;
    float color[4];
    float depth;
    uint32_t stencil;
};
// Seven 4-byte values with no padding: 4 + 16 + 4 + 4 = 28.
static_assert(sizeof(GfxCmdClear) == 28, "stream layout");

struct GfxCmdPresentFrame
{
    uint8_t signal;
    // These bytes bring mask to offset 4, where the compiler would place it anyway. Naming them
    // makes them ordinary members that value initialisation clears, so no undefined bytes need
    // enter the stream.
    uint8_t padding[3];
    uint32_t mask;
    int32_t presentCount;
};
static_assert(sizeof(GfxCmdPresentFrame) == 12, "stream layout");

// The three counts end at offset 20, so the compiler adds 4 bytes to put declaration at 24;
// channels ends at 36 and the tail is padded to 40. The pointers travel as bare addresses, so what
// they point to must stay alive until the worker has read the command.
struct GfxCmdDrawBuffers
{
    void* indexBuffer;
    int32_t indexStride;
    int32_t streamCount;
    int32_t rangeCount;
    void* declaration;
    uint32_t channels;
};
static_assert(sizeof(GfxCmdDrawBuffers) == 40, "stream layout");

// A single 4-byte field after the first pointer leaves a gap from 12 to 16 before declaration. The
// four values after it fill 24 to 40 exactly, so unlike the direct draw record this one has no
// tail padding.
struct GfxCmdDrawBuffersIndirect
{
    void* indexBuffer;
    int32_t streamCount;
    void* declaration;
    uint32_t channels;
    uint32_t topology;
    uint32_t arguments;
    uint32_t offset;
};
static_assert(sizeof(GfxCmdDrawBuffersIndirect) == 40, "stream layout");

struct GfxCmdUpdateBuffer
{
    void* buffer;
    uint32_t flags;
    // A 32-bit flag where a bool would do: it fills the record to 16 bytes with no unnamed
    // padding.
    uint32_t hasData;
};
static_assert(sizeof(GfxCmdUpdateBuffer) == 16, "stream layout");

// The offset and size are 64 bits wide, so they carry any size_t of a 64-bit process unchanged and
// sit after the pointer without a gap.
struct GfxCmdEndBufferWrite
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(GfxCmdEndBufferWrite) == 24, "stream layout");

struct GfxCmdUpdateConstantBuffer
{
    uint64_t key;
    uint64_t size;
};
static_assert(sizeof(GfxCmdUpdateConstantBuffer) == 16, "stream layout");

struct GfxCmdUploadTexture2D
{
    uint32_t textureID;
    uint32_t dimension;
    // Signed 32 bits, so one upload holds at most 2147483647 bytes. The texture array records
    // below use 64-bit sizes for their elements or faces instead.
    int32_t dataSize;
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    uint32_t usageMode;
};
static_assert(sizeof(GfxCmdUploadTexture2D) == 36, "stream layout");

struct GfxCmdUploadTextureSubData2D
{
    uint32_t textureID;
    int32_t dataSize;
    int32_t mipLevel;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t format;
};
static_assert(sizeof(GfxCmdUploadTextureSubData2D) == 32, "stream layout");

struct GfxCmdUploadTextureCube
{
    uint32_t textureID;
    int32_t dataSize;
    int32_t faceDataSize;
    int32_t size;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
// Seven 4-byte values. The record needs only 4-byte alignment, as it holds neither a pointer nor a
// 64-bit value.
static_assert(sizeof(GfxCmdUploadTextureCube) == 28, "stream layout");

struct GfxCmdUploadTexture3D
{
    uint32_t textureID;
    int32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t depth;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(GfxCmdUploadTexture3D) == 32, "stream layout");

// elementSize needs 8-byte alignment, so 4 bytes of padding follow textureID and the size starts
// at offset 8. The six values after it run from 16 to 40. Moving elementSize to the front would
// keep the total at 40 but change the format, which the size check would not notice.
struct GfxCmdUploadTexture2DArray
{
    uint32_t textureID;
    uint64_t elementSize;
    int32_t width;
    int32_t height;
    int32_t depth;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(GfxCmdUploadTexture2DArray) == 40, "stream layout");

// Here five 4-byte values follow the 64-bit size and end at 36, and the compiler pads the tail to
// 40 so that the record's length is a multiple of 8.
struct GfxCmdUploadTextureCubeArray
{
    uint32_t textureID;
    uint64_t faceDataSize;
    int32_t size;
    int32_t count;
    uint32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
};
static_assert(sizeof(GfxCmdUploadTextureCubeArray) == 40, "stream layout");

// Padded twice: after textureID, so that the 64-bit handle starts at 8, and after dimension, from
// 20 to 24. The fields themselves need only 16 bytes.
struct GfxCmdRegisterNativeTexture
{
    uint32_t textureID;
    int64_t nativeTexture;
    uint32_t dimension;
};
static_assert(sizeof(GfxCmdRegisterNativeTexture) == 24, "stream layout");

// Both upload steps; the fence is used by the synchronous one only.
struct GfxCmdAsyncResourceUpload
{
    int32_t timeSliceMs;
    int32_t bufferSizeMB;
    uint32_t textureID;
    // Fills the gap before the pointer at offset 16 with a named field, so both commands that use
    // this record copy a defined value there.
    uint32_t padding;
    void* fenceInstruction;
    unsigned long long fenceValue;
};
static_assert(sizeof(GfxCmdAsyncResourceUpload) == 32, "stream layout");

struct GfxCmdCreateSparseTexture
{
    uint32_t textureID;
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t mipCount;
    // Only the address is in the stream, at offset 24 after 4 bytes of padding. The variable it
    // names must stay valid until the worker is done with the command, so a client that passes a
    // local has to wait before it returns.
    int32_t* result;
};
static_assert(sizeof(GfxCmdCreateSparseTexture) == 32, "stream layout");

struct GfxCmdUploadSparseTextureTile
{
    uint32_t textureID;
    int32_t tileX;
    int32_t tileY;
    int32_t mip;
    int32_t dataSize;
    int32_t rowPitch;
};
static_assert(sizeof(GfxCmdUploadSparseTextureTile) == 24, "stream layout");

struct GfxCmdCaptureScreenshot
{
    int32_t left;
    int32_t bottom;
    int32_t width;
    int32_t height;
    // Both this and result are addresses in the client's memory, not data in the stream, so that
    // memory must outlive the worker's handling of the command.
    uint8_t* destination;
    bool* result;
};
static_assert(sizeof(GfxCmdCaptureScreenshot) == 32, "stream layout");

struct GfxCmdReadbackImage
{
    void* image;
    int32_t values[6];
    bool* result;
};
// 8 for the pointer, 6 x 4 = 24 for the values and 8 for the result address, with no padding in
// between.
static_assert(sizeof(GfxCmdReadbackImage) == 40, "stream layout");

struct GfxCmdGrabIntoRenderTexture
{
    void* color;
    void* depth;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(GfxCmdGrabIntoRenderTexture) == 32, "stream layout");

// The value ends at 12 and the tail is padded to 16, so the 4 bytes after the value are copied but
// carry nothing.
struct GfxCmdSurfaceAndValue
{
    void* surface;
    uint32_t value;
};
static_assert(sizeof(GfxCmdSurfaceAndValue) == 16, "stream layout");

// The three leading values end at 12, which puts declaration at 16, and the tail after primitive
// is padded from 44 to 48. The limits are 64 bits wide here, while the device's batching state
// narrows them to 32 bits in BeginDynamicBatching.
struct GfxCmdBeginDynamicBatching
{
    uint32_t channels;
    uint32_t availableChannels;
    uint32_t stride;
    void* declaration;
    uint64_t maxVertices;
    uint64_t maxIndices;
    uint32_t primitive;
};
static_assert(sizeof(GfxCmdBeginDynamicBatching) == 48, "stream layout");

struct GfxCmdUnmapConstantBuffers
{
    // The fence crosses the stream as two raw 64-bit words, 16 bytes in all.
    uint64_t fence[2];
    uint64_t count;
};
static_assert(sizeof(GfxCmdUnmapConstantBuffers) == 24, "stream layout");

struct GfxCmdStereoConstantBuffers
{
    int32_t a;
    int32_t b;
    int32_t c;
    // Starts at offset 16, as the three 4-byte values before it end at 12 and it needs 8-byte
    // alignment.
    uint64_t d;
};
static_assert(sizeof(GfxCmdStereoConstantBuffers) == 24, "stream layout");

// Chunk records of the threaded dynamic vertex buffer; the handle is the
// caller's (pointers, chunk id, frame id).
struct GfxCmdReleaseChunk
{
    uint32_t vertexStride;
    uint32_t indexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t primitive;
    // Takes the 4 bytes before vbPtr, which has to start at 24. Without the field the same gap
    // would be there as unnamed padding.
    uint32_t unused;
    void* vbPtr;
    void* ibPtr;
    uint32_t chunkId;
    uint32_t frameId;
};
static_assert(sizeof(GfxCmdReleaseChunk) == 48, "stream layout");

struct GfxCmdDrawChunk
{
    uint32_t channels;
    uint32_t availableChannels;
    void* declaration;
    void* vbPtr;
    void* ibPtr;
    uint32_t chunkId;
    uint32_t frameId;
    uint32_t paramCount;
    // Rounds the four trailing 32-bit values up to 16 bytes, so the record reaches 48 without
    // unnamed padding.
    uint32_t unused;
};
static_assert(sizeof(GfxCmdDrawChunk) == 48, "stream layout");

struct GfxCmdCopyTextureElement
{
    uint32_t source;
    int32_t sourceElement;
    int32_t sourceMip;
    int32_t sourceMipCount;
    uint32_t destination;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t destinationMipCount;
};
static_assert(sizeof(GfxCmdCopyTextureElement) == 32, "stream layout");

// Fourteen 4-byte values, 14 x 4 = 56, and no pointers: the textures are named by id. The source
// and destination groups repeat the same element, mip and mip count types, so swapping them would
// compile and pass the size check.
struct GfxCmdCopyTextureRegion
{
    uint32_t source;
    int32_t sourceElement;
    int32_t sourceMip;
    int32_t sourceMipCount;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint32_t destination;
    int32_t destinationElement;
    int32_t destinationMip;
    int32_t destinationMipCount;
    int32_t destinationX;
    int32_t destinationY;
};
static_assert(sizeof(GfxCmdCopyTextureRegion) == 56, "stream layout");

struct GfxCmdResolveComputeProgramResources
{
    void* cell;
    void* kernel;
    void* constantBuffers;
    void* parameters;
    // One byte of content followed by 7 bytes of padding, since four pointers come before it and
    // the record is aligned to 8.
    uint8_t flag;
};
static_assert(sizeof(GfxCmdResolveComputeProgramResources) == 40, "stream layout");

// The lone stride between two pointers costs 4 bytes of padding, from 12 to 16. After the
// pointers, vertexCount starts at 40, channels ends at 52 and flush takes one byte, which leaves 3
// bytes of tail padding before 56.
struct GfxCmdSkinOnGPU
{
    void* sourceBuffer;
    uint32_t sourceStride;
    void* skin;
    void* pose;
    void* destination;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channels;
    uint8_t flush;
};
static_assert(sizeof(GfxCmdSkinOnGPU) == 56, "stream layout");

// One buffer of UpdateComputeConstantBuffers: the client's cell or null.
struct GfxCmdComputeConstantBuffer
{
    void* cell;
    uint32_t size;
    uint32_t offset;
    int32_t bindPoint;
};
// The fields end at 20, and the pointer's alignment rounds the size up to 24, so consecutive
// entries lie 24 bytes apart.
static_assert(sizeof(GfxCmdComputeConstantBuffer) == 24, "stream layout");

// One texture of UpdateComputeResources.
struct GfxCmdComputeTexture
{
    uint32_t id;
    uint32_t dimension;
    int32_t bind;
};
// With no 8-byte member, entries need only 4-byte alignment and can follow each other at 12-byte
// steps.
static_assert(sizeof(GfxCmdComputeTexture) == 12, "stream layout");

// One buffer or random-write target of UpdateComputeResources.
struct GfxCmdComputeBufferBinding
{
    uint32_t id;
    int32_t bind;
    int32_t counterBindIndex;
    int32_t counterOffset;
};
static_assert(sizeof(GfxCmdComputeBufferBinding) == 16, "stream layout");
