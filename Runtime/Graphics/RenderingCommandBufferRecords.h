/*
 * Lays out the fixed part of each command as a plain struct, so a stream is raw bytes that a
 * writer fills and a reader casts back without unpacking. Field order, widths and padding are
 * therefore the format itself, and both sides must change together. Two kinds of record carry
 * extra values behind their fixed part, so stepping to the next record takes the shape from
 * GetRecordShape plus that tail. Several records hold raw pointers, which ties a stream to the
 * process that recorded it.
 */
#pragma once
// The records of the command stream, in stream order with their sizes; the
// recorder writes them and ExecuteCommandBuffer reads them in place.

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class ComputeBuffer;

namespace rendercommands
{
struct DrawRenderer { uint32_t material; int16_t subMesh; int16_t pass; uint32_t node; };
struct DrawMesh { Matrix4x4f matrix; uint32_t material; int16_t subMesh; int16_t pass; uint32_t sheet; uint32_t node; };
struct DrawProcedural
{
    Matrix4x4f matrix; uint32_t material; int32_t pass; uint32_t topology; int32_t vertexCount; int32_t instanceCount;
    uint32_t sheet;
};
struct DrawProceduralIndirect
{
    Matrix4x4f matrix; uint32_t material; int32_t pass; uint32_t topology; uint32_t arguments; uint32_t argumentsOffset;
    uint32_t sheet;
};
// The sheet holds the instances' data.
struct DrawMeshInstanced { uint32_t material; int16_t subMesh; int16_t pass; uint32_t sheet; uint32_t node; };
struct DrawMeshInstancedIndirect
{
    uint32_t material; int16_t subMesh; int16_t pass; uint32_t arguments; uint32_t argumentsOffset; uint32_t sheet;
    uint32_t node;
};
// byteCount bytes of value follow these 12 bytes, so sizeof alone does not reach the next record.
struct SetComputeValueParam { int32_t shader; int32_t name; int32_t byteCount; };
struct SetComputeTextureParam { int32_t shader; uint32_t kernel; int32_t name; int32_t texture; int32_t type; int32_t tempName; };
struct SetComputeBufferParam { int32_t shader; uint32_t kernel; int32_t name; uint32_t buffer; };
struct DispatchCompute { int32_t shader; uint32_t kernel; int32_t x, y, z; uint32_t arguments; uint32_t argumentsOffset; };
// With 8-byte pointers the filler makes the tail explicit: 8 + 8 + 4 + 4 = 24 bytes. The raw
// pointers hold no reference themselves, so both buffers must still exist when the record is read.
struct CopyCount { ComputeBuffer* source; ComputeBuffer* destination; uint32_t offset; uint32_t filler; };
struct SetRenderTarget { uint32_t renderTexture; int32_t type; int32_t name; int32_t mip; int32_t face; int32_t depthSlice; };
struct SetRenderTargetBuffers
{
    // Entries in use in the three arrays below, at most 8. The record keeps its full size whatever
    // the count.
    int32_t colorCount;
    uint32_t colorTextures[8];
    int32_t colorTypes[8];
    int32_t colorNames[8];
    uint32_t depthTexture;
    int32_t depthType;
    int32_t depthName;
    int32_t mip, face, depthSlice;
};
struct SetRandomWriteTarget { int32_t slot; uint32_t renderTexture; };
// The three filler bytes bring the pointer to offset 8, where an 8-byte pointer has to sit.
struct SetRandomWriteTargetBuffer { int32_t slot; uint8_t keepCounter; uint8_t filler[3]; ComputeBuffer* buffer; };
struct SetViewport { int32_t x, y, width, height; };
// The size is given once, with the source; the destination has only a position.
struct CopyTexture
{
    uint32_t source; int32_t sourceType; int32_t sourceName; int32_t sourceElement; int32_t sourceMip;
    int32_t sourceX, sourceY, sourceWidth, sourceHeight;
    uint32_t destination; int32_t destinationType; int32_t destinationName; int32_t destinationElement; int32_t destinationMip;
    int32_t destinationX, destinationY;
    int32_t mode;
};
struct Blit
{
    uint32_t source; int32_t sourceType; int32_t sourceName;
    uint32_t destination; int32_t destinationType; int32_t destinationName;
    // pass and filler share one 4-byte slot, so scale starts at offset 32.
    uint32_t material; int16_t pass; int16_t filler;
    float scale[2]; float offset[2];
};
struct Clear { float color[4]; int32_t flags; float depth; uint32_t stencil; };
// desc is embedded by value, so any change to RenderTextureDesc also changes this record's size.
struct GetTempRT { int32_t name; RenderTextureDesc desc; int32_t filterMode; uint8_t stereoFromDevice; uint8_t filler[3]; };
struct ReleaseTempRT { int32_t name; };
struct SetGlobalFloat { int32_t name; float value; };
struct SetGlobalVector { int32_t name; Vector4f value; };
struct SetGlobalMatrix { int32_t name; Matrix4x4f value; };
struct SetGlobalTexture { int32_t name; uint32_t texture; int32_t type; int32_t tempName; };
struct SetGlobalBuffer { int32_t name; uint32_t buffer; };
// Followed by count values of 4, 16 or 64 bytes.
struct SetGlobalArray { int32_t name; int32_t count; };
struct SetKeyword { int32_t index; uint8_t enable; uint8_t filler[3]; };
struct SetViewProjection { Matrix4x4f projection; Matrix4x4f view; uint8_t hasProjection; uint8_t hasView; uint8_t filler[2]; };
struct SetGlobalDepthBias { float bias; float slopeBias; };
struct SetShadowSamplingMode { uint32_t renderTexture; int32_t type; int32_t name; int32_t mode; };
struct InsertCustomMarkerCallback { void (*callback)(int); int32_t eventID; int32_t filler; };
struct NoOp { uint64_t value; };
struct GPUFence { GPUFenceInternals* fence; int32_t stage; int32_t filler; };
struct GenerateMips { int32_t renderTexture; };
struct InsertCustomMarkerCallbackAndData { void (*callback)(int, void*); int32_t eventID; int32_t filler; void* data; };
struct InsertCustomBlitCallbackAndData
{
    // Both params are embedded by value, so their layout is part of the stream's layout.
    void* callback; uint32_t command; RenderTextureParam source; RenderTextureParam destination;
    uint32_t parameter; uint32_t flags; uint32_t filler;
};
struct InsertPluginTextureUpdateCallback { void (*callback)(int, void*); uint32_t textureID; uint32_t userData; };

// The fixed part's size and the alignment of each command's record; ids 6
// and 27 to 29 are followed by their values.
struct RecordShape { uint32_t size; uint32_t alignment; };
// Alignment matters because records are read in place: one that needs 8 cannot start at offset 12
// and has to move up to 16. A changed struct must still agree with the shape returned here, or
// every later record is read from the wrong place.
RecordShape GetRecordShape(uint32_t id);
} // namespace rendercommands
