#pragma once
// The drawable part of a sprite: the texture it samples, the rectangle it
// occupies there, how mesh positions map to texture pixels, and the mesh.
// The mesh is shared by reference count with its readers; every writer makes
// it exclusive first, so a reader's copy never changes. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class MeshVertexFormat;
class RenderNodeQueue;
struct DeviceStencilState;
class SharedMeshData;
class SharedMeshRenderingData;
class Texture2D;

// The vertex record of the older stored form.
struct SpriteVertex
{
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};

    static const char* GetTypeString() { return "SpriteVertex"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class SpriteRenderData
{
public:
    enum SettingsBits : uint32_t
    {
        kPacked = 1u << 0,
        kRectanglePacked = 1u << 1,
        kTightMesh = 1u << 6,
    };

    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    // The mesh with one more reference; the caller releases it.
    SharedMeshData* AcquireReadOnlyData() const;
    // Replaces a shared mesh by an exclusive copy.
    void UnshareData();

    // A quad of the rectangle around the pivot (pixels from its centre).
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit);
    // A mesh traced from the texture's alpha (or the custom outline); a quad
    // when no triangles come out. resultRect receives the traced bounds.
    void GenerateFullMesh(const Rectf& rect, const Vector2f& pivotOffset, float pixelsPerUnit, float detail,
                          uint32_t extrude, Rectf* resultRect, bool polygon,
                          const std::vector<dynamic_array<Vector2f>>* customOutline);
    // Releases both storages; a second call does nothing.
    void MainThreadCleanup();

    void SetChanged()
    {
        m_GeometryChanged = true;
        m_TextureChanged = true;
    }
    bool IsGeometryChanged() const { return m_GeometryChanged; }
    bool IsTextureChanged() const { return m_TextureChanged; }
    void ClearChanged()
    {
        m_GeometryChanged = false;
        m_TextureChanged = false;
    }
    SharedMeshData* GetMeshData() const { return m_Mesh; }
    SharedMeshRenderingData* GetRenderingData() const { return m_Rendering; }

    static const char* GetTypeString() { return "SpriteRenderData"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    // Stored version 2; version 1 kept the mesh as "vertices" and "indices".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect;
    Vector2f textureRectOffset{0, 0};
    Vector2f atlasRectOffset{-1, -1};
    // pixel x = position.x * x + y, pixel y = position.y * z + w.
    Vector4f uvTransform{1, 0, 1, 0};
    float downscaleMultiplier = 1.0f;
    uint32_t settingsRaw = 0;

private:
    SharedMeshData* m_Mesh;
    SharedMeshRenderingData* m_Rendering;
    bool m_GeometryChanged = true;
    bool m_TextureChanged = true;
};

// The sprite node record DrawSpriteRawFromNodeQueue reads from a node's data.
struct SpriteRenderNodeData
{
    SharedMeshData* mesh;
    ColorRGBAf color;
    // Low byte non-zero: flip x; high byte non-zero: flip y.
    uint16_t flip;
    uint32_t maskInteraction;
};

// The prebuilt format for the requested channels: position, colour and UV0,
// with normal and tangent when requested. Null before graphics start.
MeshVertexFormat* GetSpriteVertexFormat(ShaderChannelMask requested);
// The vertex transform flags of a sprite draw.
uint32_t GetSpriteTransformFlags(uint16_t flipWord, bool generateNormal, bool generateTangent);
// The stencil test of a mask interaction against the sprite masks' reference
// 1: 1 draws only inside a mask, 2 only outside every mask; null for none.
const DeviceStencilState* GetSpriteMaskInteractionStencilState(GfxDevice& device, uint32_t maskInteraction);
// Draws one sprite node through the device's dynamic buffer; nothing when no
// chunk is available.
void DrawSpriteRawFromNodeQueue(const RenderNodeQueue& queue, int nodeIndex, ShaderChannelMask requested, int unused);
