/*
 * Keeps the CPU-side vertex and index arrays of a run of quads or boxes and copies them into an
 * engine mesh. Building and growing write the index pattern, normals and tangents, which depend
 * only on a character's slot; positions, UVs and colours come from whoever fills the arrays and
 * then uploads them. UploadVertices remembers which mesh already holds the normals and tangents,
 * so repeated uploads can leave them out. Sorting changes the CPU arrays alone, so an upload has
 * to follow before the mesh shows the new order.
 */
#include "Scripts/RichText/Markup/MeshInfo.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Scripts/RichText/Core/FontAsset.h"

#include <algorithm>
#include <cstring>

namespace Scrivo
{
const ColorRGBA32 SCV_MeshInfo::s_defaultColor{255, 255, 255, 255};
// Flat text lies in the XY plane and faces negative z. Box vertices get this same normal on all
// sides.
const Vector3f SCV_MeshInfo::s_defaultNormal{0.0f, 0.0f, -1.0f};
const Vector4f SCV_MeshInfo::s_defaultTangent{-1.0f, 0.0f, 0.0f, 1.0f};

namespace
{
// Two triangles sharing the diagonal from corner 0 to corner 2. The character in slot 3 adds 12
// and gets 12, 13, 14, 14, 15, 12.
constexpr int32_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
// Six faces of six indices. The first face is the flat quad, the last is the opposite one over
// vertices 4 to 7 with its winding turned round.
constexpr int32_t kBoxIndices[36] = {0, 1, 2, 2, 3, 0, 4, 5, 1, 1, 0, 4, 3, 2, 6, 6, 7, 3,
                                     1, 5, 6, 6, 2, 1, 4, 0, 3, 3, 7, 4, 7, 6, 5, 5, 4, 7};

int32_t CappedSize(int32_t size, bool isVolumetric)
{
    // The caps keep vertex numbers within 16 bits: 16383 quads make 65532 vertices and 8191 boxes
    // make 65528. A negative size becomes 0.
    return std::clamp(size, 0, isVolumetric ? kMaxVolumetricMeshInfoCharacters : kMaxMeshInfoCharacters);
}

// The pattern and per-vertex defaults for characters [first, last).
void FillCharacters(SCV_MeshInfo& info, int32_t first, int32_t last, bool isVolumetric)
{
    const int32_t v = isVolumetric ? 8 : 4;
    const int32_t t = isVolumetric ? 36 : 6;
    const int32_t* pattern = isVolumetric ? kBoxIndices : kQuadIndices;
    for (int32_t c = first; c < last; ++c)
    {
        // First vertex of the character. In the box layout character 2 starts at vertex 16, and
        // its indices start at 72.
        const int32_t b = c * v;
        for (int32_t k = 0; k < v; ++k)
        {
            info.normals[b + k] = SCV_MeshInfo::s_defaultNormal;
            info.tangents[b + k] = SCV_MeshInfo::s_defaultTangent;
        }
        for (int32_t k = 0; k < t; ++k)
            info.triangles[c * t + k] = pattern[k] + b;
    }
}

template<class T>
void ResizeKeeping(dynamic_array<T>& array, size_t size)
{
    // Added elements are T{}, not the defaults Build uses, so grown normals and tangents depend on
    // a FillCharacters call afterwards.
    array.resize_initialized(size, T{}, kExactResize);
}
} // namespace

// Leaves mesh null, which turns the uploads into no-ops. SCV_TextInfo relies on that for its
// cached copies.
SCV_MeshInfo::SCV_MeshInfo()
    : vertices(kMemRichText), normals(kMemRichText), tangents(kMemRichText), uvs0(kMemRichText), uvs2(kMemRichText),
      colors32(kMemRichText), triangles(kMemRichText)
{
}

SCV_MeshInfo::SCV_MeshInfo(Mesh* given, int32_t size)
    : SCV_MeshInfo()
{
    Build(given, size, false, 0.0f);
}

SCV_MeshInfo::SCV_MeshInfo(Mesh* given, int32_t size, bool isVolumetric)
    : SCV_MeshInfo()
{
    Build(given, size, isVolumetric, 64.0f);
}

// Shared by the constructors that take a mesh. depth affects only the bounds, and the struct keeps
// a plain pointer without destroying the mesh itself.
void SCV_MeshInfo::Build(Mesh* given, int32_t size, bool isVolumetric, float depth)
{
    if (given == nullptr)
    {
        given = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        given->Reset();
        given->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        given->SetHideFlags(Object::kHideAndDontSave);
    }
    else
        given->Clear(false);
    mesh = given;
    // The mesh is new or was just cleared, so the first upload must send normals and tangents
    // again.
    m_constantStreamsMesh = nullptr;
    size = CappedSize(size, isVolumetric);
    const size_t v = isVolumetric ? 8 : 4;
    const size_t t = isVolumetric ? 36 : 6;
    vertexCount = 0;
    vertices.resize_initialized(size * v, Vector3f(0.0f, 0.0f, 0.0f), kExactResize);
    uvs0.resize_initialized(size * v, Vector2f(0.0f, 0.0f), kExactResize);
    uvs2.resize_initialized(size * v, Vector2f(0.0f, 0.0f), kExactResize);
    colors32.resize_initialized(size * v, s_defaultColor, kExactResize);
    normals.resize_initialized(size * v, s_defaultNormal, kExactResize);
    tangents.resize_initialized(size * v, s_defaultTangent, kExactResize);
    triangles.resize_initialized(size * t, 0, kExactResize);
    FillCharacters(*this, 0, size, isVolumetric);
    // UVs and colours are the filling pass's to upload.
    UploadVertices(kUploadPositions);
    // Indices follow the positions because they refer to vertices the mesh must already have.
    UploadTriangles();
    // Centre and half size, fixed because the vertices are still all zero here: 1920 by 1080, and
    // 32 deep for a depth of 64.
    mesh->SetBounds(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(3840.0f * 0.5f, 2160.0f * 0.5f, depth * 0.5f)));
}

void SCV_MeshInfo::UploadVertices(int32_t flags)
{
    if (mesh == nullptr)
        return;
    const size_t count = vertices.size();
    // A mesh resized or cleared since holds other normals and tangents.
    constexpr ShaderChannelMask kConstantChannels = (1u << kShaderChannelNormal) | (1u << kShaderChannelTangent);
    // A mesh recorded at 64 vertices and now asked to take 128 fails the count test, so its
    // normals and tangents are sent again.
    const bool constantsHeld = m_constantStreamsMesh == mesh && m_constantStreamsCount == count && mesh->GetVertexCount() == count &&
                               (mesh->GetAvailableChannels() & kConstantChannels) == kConstantChannels;
    // At an unchanged count every setter below writes its whole channel, so
    // a copy made while the canvas still holds the last data need not carry
    // those bytes.
    if (count != 0 && mesh->GetVertexCount() == count && mesh->GetSharedMeshData().GetRefCount() != 1)
    {
        // These conditions mirror the setters further down. A channel marked as replaced but not
        // written afterwards would lose its data in the unshared copy, so both places must change
        // together.
        ShaderChannelMask replaced = 0;
        if ((flags & kUploadPositions) != 0)
        {
            replaced |= 1u << kShaderChannelPosition;
            if (!constantsHeld && normals.size() == count && tangents.size() == count)
                replaced |= kConstantChannels;
        }
        if ((flags & kUploadUV0) != 0 && uvs0.size() == count)
            replaced |= 1u << kShaderChannelTexCoord0;
        if ((flags & kUploadUV2) != 0 && uvs2.size() == count)
            replaced |= 1u << kShaderChannelTexCoord1;
        if ((flags & kUploadColors) != 0 && colors32.size() == count)
            replaced |= 1u << kShaderChannelColor;
        mesh->UnshareMeshDataReplacing(replaced);
    }
    if ((flags & kUploadPositions) != 0)
    {
        // Positions go first because they set the vertex count that the other channels have to
        // match.
        mesh->SetVertices(vertices.data(), count);
        if (!constantsHeld)
        {
            mesh->SetNormals(normals.data(), normals.size());
            mesh->SetTangents(tangents.data(), tangents.size());
            // Remembered only when both streams were full length; otherwise null makes the next
            // position upload send them again.
            m_constantStreamsMesh = normals.size() == count && tangents.size() == count ? mesh : nullptr;
            m_constantStreamsCount = count;
        }
    }
    // A stream of another length than the positions would be refused by the mesh.
    if ((flags & kUploadUV0) != 0 && uvs0.size() == count)
        mesh->SetUv(0, reinterpret_cast<const float*>(uvs0.data()), 2, count);
    if ((flags & kUploadUV2) != 0 && uvs2.size() == count)
        mesh->SetUv(1, reinterpret_cast<const float*>(uvs2.data()), 2, count);
    if ((flags & kUploadColors) != 0 && colors32.size() == count)
        mesh->SetColors(colors32.data(), count);
}

void SCV_MeshInfo::UploadTriangles()
{
    if (mesh == nullptr)
        return;
    // The cast needs equal widths. FillCharacters writes no negative index, so the values read the
    // same as unsigned.
    static_assert(sizeof(int32_t) == sizeof(uint32_t));
    mesh->SetIndices(reinterpret_cast<const uint32_t*>(triangles.data()), static_cast<uint32_t>(triangles.size()), 0, kPrimitiveTriangles, false);
}

void SCV_MeshInfo::ResizeMeshInfo(int32_t size)
{
    ResizeMeshInfo(size, false);
}

void SCV_MeshInfo::ResizeMeshInfo(int32_t size, bool isVolumetric)
{
    size = CappedSize(size, isVolumetric);
    const int32_t v = isVolumetric ? 8 : 4;
    const int32_t t = isVolumetric ? 36 : 6;
    // Measures the old size in the new layout, before the arrays change. Switching between quads
    // and boxes must therefore pass through size 0, as SCV_TextInfo::ResetVertexLayout does: 32
    // quad vertices would count as 4 boxes and keep their quad indices.
    const int32_t previous = static_cast<int32_t>(vertices.size()) / v;
    m_constantStreamsMesh = nullptr;
    ResizeKeeping(vertices, size * v);
    ResizeKeeping(normals, size * v);
    ResizeKeeping(tangents, size * v);
    ResizeKeeping(uvs0, size * v);
    ResizeKeeping(uvs2, size * v);
    ResizeKeeping(colors32, size * v);
    ResizeKeeping(triangles, size * t);
    if (size <= previous)
    {
        // Indices first, so none refers past the shrunk vertices.
        UploadTriangles();
        UploadVertices(kUploadPositions);
        return;
    }
    // Earlier characters still hold the right pattern, so only the added ones are written. Going
    // from 8 to 16 quads fills vertices 32 to 63 and indices 48 to 95.
    FillCharacters(*this, previous, size, isVolumetric);
    // Growing reverses the shrinking order: the vertices must exist before the new indices refer
    // to them.
    UploadVertices(kUploadPositions);
    UploadTriangles();
}

void SCV_MeshInfo::Clear()
{
    Clear(true);
}

void SCV_MeshInfo::Clear(bool uploadChanges)
{
    if (vertices.empty())
        return;
    // With all corners at one point the triangles have no area and draw nothing, so the indices
    // and array lengths can stay.
    std::fill(vertices.begin(), vertices.end(), Vector3f(0.0f, 0.0f, 0.0f));
    vertexCount = 0;
    if (uploadChanges && mesh != nullptr)
        mesh->SetVertices(vertices.data(), vertices.size());
}

void SCV_MeshInfo::ClearUnusedVertices()
{
    ClearUnusedVertices(vertexCount, false);
}

void SCV_MeshInfo::ClearUnusedVertices(int32_t startIndex)
{
    ClearUnusedVertices(startIndex, false);
}

// startIndex counts vertices, not characters: 20 keeps the first five quads. A negative start
// clears everything, and one past the end clears nothing, yet updateMesh still uploads.
void SCV_MeshInfo::ClearUnusedVertices(int32_t startIndex, bool updateMesh)
{
    const size_t start = static_cast<size_t>(std::max(startIndex, 0));
    if (start < vertices.size())
        std::fill(vertices.begin() + start, vertices.end(), Vector3f(0.0f, 0.0f, 0.0f));
    if (updateMesh && mesh != nullptr)
        mesh->SetVertices(vertices.data(), vertices.size());
}

void SCV_MeshInfo::SortGeometry(VertexSortingOrder order)
{
    if (order != kVertexSortingReverse)
        return;
    // Only quads below vertexCount take part, so unused ones stay at the back.
    const int32_t quads = vertexCount / 4;
    int32_t src = 0;
    int32_t dst = 4 * quads - 4;
    for (int32_t i = 0; i < quads; ++i)
    {
        // Stops swapping at the middle, or the second half would undo the first. With 12 vertices,
        // 0 and 8 swap, 4 meets itself, and the pair 8 and 0 is skipped.
        if (src < dst)
            SwapVertexData(src, dst);
        src += 4;
        dst -= 4;
    }
}

void SCV_MeshInfo::SortGeometry(std::span<const int32_t> sortingOrder)
{
    const int32_t n = static_cast<int32_t>(sortingOrder.size());
    // A list longer than the buffers hold is refused as a whole, before anything moves.
    if (n <= 0 || vertices.size() < static_cast<size_t>(4) * n)
        return;
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t j = sortingOrder[i];
        // An entry outside the list would follow no permutation.
        int32_t steps = 0;
        // Slots below i are already final, so the quad once at j was swapped onward; following the
        // list finds where it is now. For {2, 0, 1}, slot 1 wants quad 0, which the first swap
        // moved to slot 2. The step limit ends the circle a repeated entry makes, as in {0, 0}.
        while (j >= 0 && j < i && steps++ < n)
            j = sortingOrder[j];
        if (j < 0 || j >= n)
            continue;
        if (j != i)
            SwapVertexData(4 * j, 4 * i);
    }
}

// Takes vertex offsets, not quad numbers. Indices stay put, so exchanging the data changes which
// character is drawn first; normals and tangents are alike for every quad and need no swap.
void SCV_MeshInfo::SwapVertexData(int32_t src, int32_t dst)
{
    const size_t count = vertices.size();
    if (src < 0 || dst < 0 || static_cast<size_t>(src) + 4 > count || static_cast<size_t>(dst) + 4 > count)
        return;
    for (int32_t k = 0; k < 4; ++k)
    {
        std::swap(vertices[dst + k], vertices[src + k]);
        std::swap(uvs0[dst + k], uvs0[src + k]);
        std::swap(uvs2[dst + k], uvs2[src + k]);
        std::swap(colors32[dst + k], colors32[src + k]);
    }
}
} // namespace Scrivo
