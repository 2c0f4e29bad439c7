/*
 * Turns each call into one entry of a RenderingCommandBuffer's byte stream: a 4-byte command id,
 * then a record copied byte for byte. Materials, textures, render textures, property sheets and
 * mesh or renderer nodes go into side tables of the buffer first, and the record stores the index
 * they got there. Nearly every command method fills its record with those index helpers and hands
 * it to Append, which picks the alignment and passes it on to AppendRaw. Padding and payload are
 * written by Pad and Bytes, so the order of writes alone decides where a reader finds each field.
 */
#pragma once
// The tests' recorder of command buffers: one append per command, writing
// the stream and the tables as ExecuteCommandBuffer reads them. Header
// only, so that only the tests that record link the graphics library.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/RenderingCommandBufferRecords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

// Keeps no write position of its own: padding is worked out from the stream's used size, so a
// recorder can continue a buffer that already holds commands.
class CommandBufferRecorder
{
public:
    // Holds only a reference, so the buffer must outlive the recorder.
    explicit CommandBufferRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // Any command id with any record bytes, for streams the engine never writes.
    void AppendRaw(uint32_t id, const void* record, size_t size, size_t alignment = 4)
    {
        // The previous command may have ended on any byte, since variable payloads are not padded
        // at their end. With 10 bytes used, two zeros bring the id to offset 12.
        Pad(4);
        Bytes(&id, 4);
        // The gap between id and record depends on where the id landed. For alignment 8, an id at
        // offset 8 ends at 12 and needs four zeros, so the record starts at 16; an id at 12 ends
        // at 16 and needs none.
        Pad(alignment);
        Bytes(record, size);
    }

    // A null material still takes a table entry, with instance ID 0, so the record holds a real
    // index and not -1.
    uint32_t MaterialIndex(Object* material) { return m_Buffer.GetMaterials().Add(material != nullptr ? material->GetInstanceID() : 0); }
    // -1 for none; the buffer holds one reference on the sheet.
    uint32_t SheetIndex(ShaderPropertySheet* sheet)
    {
        if (sheet == nullptr)
            return uint32_t(-1);
        // The reference is taken before the pointer is stored in the table. Each call adds an
        // entry and a reference, so a sheet used by two draws is listed and retained twice.
        sheet->Retain();
        m_Buffer.GetPropertySheets().push_back(sheet);
        return uint32_t(m_Buffer.GetPropertySheets().size() - 1);
    }
    // The material argument is an index from MaterialIndex, not an instance ID, so the material
    // has to be entered before the node. A draw names a renderer or a mesh and passes null for the
    // other, which is stored as ID 0.
    uint32_t NodeIndex(Object* renderer, Object* mesh, uint32_t material, uint8_t flags = 0)
    {
        m_Buffer.GetNodeResolveInfos().push_back(RenderingCommandBuffer::NodeResolveInfo{
            renderer != nullptr ? renderer->GetInstanceID() : 0, mesh != nullptr ? mesh->GetInstanceID() : 0, material, flags});
        return uint32_t(m_Buffer.GetNodeResolveInfos().size() - 1);
    }

    void DrawRenderer(Object* renderer, Object* material, int16_t subMesh, int16_t pass)
    {
        // Looked up once and used in both the record and the node entry, so the two refer to the
        // same table slot.
        const uint32_t m = MaterialIndex(material);
        Append(kRenderCommandDrawRenderer, rendercommands::DrawRenderer{m, subMesh, pass, NodeIndex(renderer, nullptr, m)});
    }
    void DrawMesh(Object* mesh, const Matrix4x4f& matrix, Object* material, int16_t subMesh, int16_t pass,
                  ShaderPropertySheet* sheet = nullptr)
    {
        const uint32_t m = MaterialIndex(material);
        Append(kRenderCommandDrawMesh,
               rendercommands::DrawMesh{matrix, m, subMesh, pass, SheetIndex(sheet), NodeIndex(nullptr, mesh, m)});
    }
    void DrawProcedural(const Matrix4x4f& matrix, Object* material, int32_t pass, GfxPrimitiveType topology, int32_t vertexCount,
                        int32_t instanceCount, ShaderPropertySheet* sheet = nullptr)
    {
        // No node entry is made here, as there is neither a renderer nor a mesh to resolve.
        Append(kRenderCommandDrawProcedural,
               rendercommands::DrawProcedural{matrix, MaterialIndex(material), pass, uint32_t(topology), vertexCount, instanceCount,
                                              SheetIndex(sheet)});
    }
    void DrawProceduralIndirect(const Matrix4x4f& matrix, Object* material, int32_t pass, GfxPrimitiveType topology,
                                ComputeBufferID arguments, uint32_t argumentsOffset, ShaderPropertySheet* sheet = nullptr)
    {
        // The record has no vertex or instance count; it carries the ID of the argument buffer and
        // an offset into it instead.
        Append(kRenderCommandDrawProceduralIndirect,
               rendercommands::DrawProceduralIndirect{matrix, MaterialIndex(material), pass, uint32_t(topology), arguments.m_ID,
                                                      argumentsOffset, SheetIndex(sheet)});
    }
    // The node entry asks for a material that enables instancing (flag 1).
    void DrawMeshInstanced(Object* mesh, Object* material, int16_t subMesh, int16_t pass, ShaderPropertySheet* instances)
    {
        const uint32_t m = MaterialIndex(material);
        // Neither a matrix nor an instance count goes into the record; the sheet index is the only
        // link to per-instance data. A null sheet is recorded as uint32_t(-1).
        Append(kRenderCommandDrawMeshInstanced,
               rendercommands::DrawMeshInstanced{m, subMesh, pass, SheetIndex(instances), NodeIndex(nullptr, mesh, m, 1)});
    }
    void DrawMeshInstancedIndirect(Object* mesh, Object* material, int16_t subMesh, int16_t pass, ComputeBufferID arguments,
                                   uint32_t argumentsOffset, ShaderPropertySheet* sheet = nullptr)
    {
        const uint32_t m = MaterialIndex(material);
        Append(kRenderCommandDrawMeshInstancedIndirect,
               rendercommands::DrawMeshInstancedIndirect{m, subMesh, pass, arguments.m_ID, argumentsOffset, SheetIndex(sheet),
                                                         NodeIndex(nullptr, mesh, m, 1)});
    }
    void InsertCustomBlitCallbackAndData(void (*callback)(int, void*), uint32_t command, const RenderTextureParam& source,
                                         const RenderTextureParam& destination, uint32_t parameter, uint32_t flags)
    {
        // The record's field is an untyped pointer, so the function pointer needs the cast; a
        // reader must cast it back to the same signature before calling it.
        Append(kRenderCommandInsertCustomBlitCallbackAndData,
               rendercommands::InsertCustomBlitCallbackAndData{reinterpret_cast<void*>(callback), command, source, destination,
                                                               parameter, flags, 0});
    }
    void SetComputeValueParam(int32_t shader, const char* name, const void* data, int32_t byteCount)
    {
        rendercommands::SetComputeValueParam r{shader, Name(name), byteCount};
        Append(kRenderCommandSetComputeValueParam, r);
        // The value bytes follow the record directly, with no padding before or after, and
        // byteCount in the record is what tells a reader where they end. It must not be negative,
        // because the cast to size_t would make it huge. After 6 bytes the next command's Pad(4)
        // restores the alignment.
        Bytes(data, size_t(byteCount));
    }
    void SetComputeTextureParam(int32_t shader, uint32_t kernel, const char* name, int32_t texture, int32_t type = 0,
                                int32_t tempName = -1)
    {
        Append(kRenderCommandSetComputeTextureParam, rendercommands::SetComputeTextureParam{shader, kernel, Name(name), texture,
                                                                                           type, tempName});
    }
    void SetComputeBufferParam(int32_t shader, uint32_t kernel, const char* name, ComputeBufferID buffer)
    {
        Append(kRenderCommandSetComputeBufferParam, rendercommands::SetComputeBufferParam{shader, kernel, Name(name), buffer.m_ID});
    }
    void DispatchCompute(int32_t shader, uint32_t kernel, int32_t x, int32_t y, int32_t z, ComputeBufferID arguments = {},
                         uint32_t offset = 0)
    {
        Append(kRenderCommandDispatchCompute, rendercommands::DispatchCompute{shader, kernel, x, y, z, arguments.m_ID, offset});
    }
    void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t offset)
    {
        // Both buffers are stored as bare pointers and no reference is taken here, so they have to
        // stay alive until the commands have been executed.
        Append(kRenderCommandCopyCount, rendercommands::CopyCount{source, destination, offset, 0});
    }
    // A render texture (null: none), a built-in type and a temporary's name.
    void SetRenderTarget(Object* texture, int32_t type = 0, int32_t name = -1, int32_t mip = 0, int32_t face = -1,
                         int32_t slice = 0)
    {
        Append(kRenderCommandSetRenderTarget,
               rendercommands::SetRenderTarget{RenderTextureIndex(texture), type, name, mip, face, slice});
    }
    void SetRenderTargetBuffers(const rendercommands::SetRenderTargetBuffers& record)
    {
        // The record is written as it stands and no table entry is made, so any table index in it
        // must be obtained beforehand, for instance from RenderTextureIndex.
        Append(kRenderCommandSetRenderTargetBuffers, record);
    }
    uint32_t RenderTextureIndex(Object* texture)
    {
        // This table is separate from the one TextureIndex fills, so an index from one means
        // nothing in the other.
        return m_Buffer.GetRenderTextures().Add(texture != nullptr ? texture->GetInstanceID() : 0);
    }
    uint32_t TextureIndex(Object* texture) { return m_Buffer.GetTextures().Add(texture != nullptr ? texture->GetInstanceID() : 0); }
    void SetRandomWriteTarget(int32_t slot, Object* texture)
    {
        Append(kRenderCommandSetRandomWriteTarget, rendercommands::SetRandomWriteTarget{slot, RenderTextureIndex(texture)});
    }
    void SetRandomWriteTargetBuffer(int32_t slot, ComputeBuffer* buffer, bool keepCounter)
    {
        // The flag is narrowed to one byte and the three bytes after it are set to zero, so that
        // part of the copied record has fixed contents. The pointer is stored without a reference.
        Append(kRenderCommandSetRandomWriteTargetBuffer,
               rendercommands::SetRandomWriteTargetBuffer{slot, uint8_t(keepCounter ? 1 : 0), {0, 0, 0}, buffer});
    }
    // This command has no record: size 0 makes Bytes skip the null pointer, and only the id is
    // written.
    void ClearRandomWriteTargets() { AppendRaw(kRenderCommandClearRandomWriteTargets, nullptr, 0); }
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
    {
        Append(kRenderCommandSetViewport, rendercommands::SetViewport{x, y, width, height});
    }
    void CopyTexture(const rendercommands::CopyTexture& record) { Append(kRenderCommandCopyTexture, record); }
    // A null material blits with the copy material and the scale and offset.
    void Blit(Object* source, int32_t sourceType, int32_t sourceName, Object* destination, int32_t destinationType,
              int32_t destinationName, Object* material, int16_t pass, const Vector2f& scale = Vector2f(1.0f, 1.0f),
              const Vector2f& offset = Vector2f(0.0f, 0.0f))
    {
        // The source is entered in the texture table and the destination in the render texture
        // table.
        Append(kRenderCommandBlit, rendercommands::Blit{TextureIndex(source), sourceType, sourceName, RenderTextureIndex(destination),
                                                        destinationType, destinationName, MaterialIndex(material), pass, 0,
                                                        {scale.x, scale.y}, {offset.x, offset.y}});
    }
    void Clear(int32_t flags, const float (&color)[4], float depth, uint32_t stencil)
    {
        Append(kRenderCommandClear, rendercommands::Clear{{color[0], color[1], color[2], color[3]}, flags, depth, stencil});
    }
    void GetTempRT(const char* name, const RenderTextureDesc& desc, int32_t filterMode = 1, bool stereoFromDevice = false)
    {
        Append(kRenderCommandGetTempRT,
               rendercommands::GetTempRT{Name(name), desc, filterMode, uint8_t(stereoFromDevice ? 1 : 0), {0, 0, 0}});
    }
    void ReleaseTempRT(const char* name) { Append(kRenderCommandReleaseTempRT, rendercommands::ReleaseTempRT{Name(name)}); }
    void SetGlobalFloat(const char* name, float value)
    {
        Append(kRenderCommandSetGlobalFloat, rendercommands::SetGlobalFloat{Name(name), value});
    }
    void SetGlobalVector(int32_t name, const Vector4f& value)
    {
        // Takes a name index, not a string; Name gives one for a string.
        Append(kRenderCommandSetGlobalVector, rendercommands::SetGlobalVector{name, value});
    }
    void SetGlobalMatrix(int32_t name, const Matrix4x4f& value)
    {
        Append(kRenderCommandSetGlobalMatrix, rendercommands::SetGlobalMatrix{name, value});
    }
    void SetGlobalTexture(const char* name, Object* texture, int32_t type = -1, int32_t tempName = -1)
    {
        Append(kRenderCommandSetGlobalTexture, rendercommands::SetGlobalTexture{Name(name), TextureIndex(texture), type, tempName});
    }
    void SetGlobalBuffer(const char* name, ComputeBufferID buffer)
    {
        Append(kRenderCommandSetGlobalBuffer, rendercommands::SetGlobalBuffer{Name(name), buffer.m_ID});
    }
    // 27 floats, 28 vectors, 29 matrices.
    void SetGlobalArray(uint32_t id, const char* name, const float* values, int32_t count)
    {
        Append(id, rendercommands::SetGlobalArray{Name(name), count});
        // The id picks the element size: 4 bytes for floats, 16 for vectors, and 64 for any other
        // id. Count is in elements, not floats, so 3 vectors read 48 bytes, which is 12 floats
        // from values.
        const size_t element = id == kRenderCommandSetGlobalFloatArray ? 4 : id == kRenderCommandSetGlobalVectorArray ? 16 : 64;
        Bytes(values, element * size_t(count));
    }
    void SetKeyword(int32_t index, bool enable)
    {
        Append(kRenderCommandSetKeyword, rendercommands::SetKeyword{index, uint8_t(enable ? 1 : 0), {0, 0, 0}});
    }
    void SetViewProjection(const Matrix4x4f* projection, const Matrix4x4f* view)
    {
        rendercommands::SetViewProjection r{};
        if (projection != nullptr)
            r.projection = *projection;
        if (view != nullptr)
            r.view = *view;
        // Both matrices always take up space in the record, so these flags alone say which were
        // given. With only a view passed, hasProjection is false and hasView is true, and the
        // projection field must be ignored.
        r.hasProjection = projection != nullptr;
        r.hasView = view != nullptr;
        Append(kRenderCommandSetViewProjection, r);
    }
    void SetGlobalDepthBias(float bias, float slopeBias)
    {
        Append(kRenderCommandSetGlobalDepthBias, rendercommands::SetGlobalDepthBias{bias, slopeBias});
    }
    void SetShadowSamplingMode(Object* texture, int32_t mode, int32_t type = 0, int32_t name = -1)
    {
        Append(kRenderCommandSetShadowSamplingMode,
               rendercommands::SetShadowSamplingMode{RenderTextureIndex(texture), type, name, mode});
    }
    void InsertCustomMarkerCallback(void (*callback)(int), int32_t eventID)
    {
        Append(kRenderCommandInsertCustomMarkerCallback, rendercommands::InsertCustomMarkerCallback{callback, eventID, 0});
    }
    // The caller chooses the id.
    void NoOp(uint32_t id, uint64_t value) { Append(id, rendercommands::NoOp{value}); }
    // 37 creates, 38 waits; the buffer holds a reference on the fence.
    void GPUFence(uint32_t id, GPUFenceInternals* fence, int32_t stage)
    {
        // The record below carries only the bare pointer, so the buffer's own list has to know the
        // fence too.
        m_Buffer.AddFence(fence);
        Append(id, rendercommands::GPUFence{fence, stage, 0});
    }
    void GenerateMips(Object* texture)
    {
        // The instance ID goes straight into the record here, without a table; null gives 0.
        Append(kRenderCommandGenerateMips, rendercommands::GenerateMips{texture != nullptr ? texture->GetInstanceID() : 0});
    }
    void InsertCustomMarkerCallbackAndData(void (*callback)(int, void*), int32_t eventID, void* data)
    {
        // Only the data pointer is recorded, not what it points to, so the target must still be
        // valid when the callback runs.
        Append(kRenderCommandInsertCustomMarkerCallbackAndData,
               rendercommands::InsertCustomMarkerCallbackAndData{callback, eventID, 0, data});
    }
    void InsertPluginTextureUpdateCallback(void (*callback)(int, void*), uint32_t textureID, uint32_t userData)
    {
        Append(kRenderCommandInsertPluginTextureUpdateCallback,
               rendercommands::InsertPluginTextureUpdateCallback{callback, textureID, userData});
    }

    // A null name gives -1, the same value the optional temporary names default to.
    static int32_t Name(const char* name) { return name != nullptr ? Lumaq::FastPropertyName(name).index : -1; }

private:
    template<class Record>
    void Append(uint32_t id, const Record& record)
    {
        // Records that contain pointers or 64-bit values on a 64-bit platform start on 8 bytes,
        // all others on 4. The whole struct is copied, including its internal padding, so a record
        // must be plain data.
        AppendRaw(id, &record, sizeof(record), alignof(Record) >= 8 ? 8 : 4);
    }
    void Pad(size_t alignment)
    {
        static const uint8_t zeros[8] = {};
        const size_t used = m_Buffer.GetStream().GetUsedSize();
        // Rounds used up to the next multiple, which works only for powers of two: 13 with
        // alignment 8 gives 20 & ~7 = 16, so 3 bytes. The zeros array limits the alignment to 8,
        // where at most 7 bytes are needed.
        const size_t padding = ((used + alignment - 1) & ~(alignment - 1)) - used;
        if (padding != 0)
            m_Buffer.GetStream().Append(zeros, padding);
    }
    void Bytes(const void* data, size_t size)
    {
        // Lets callers pass a null pointer with size 0.
        if (size != 0)
            m_Buffer.GetStream().Append(data, size);
    }

    RenderingCommandBuffer& m_Buffer;
};
