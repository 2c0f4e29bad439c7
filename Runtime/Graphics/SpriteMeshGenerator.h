#pragma once
// Outlines and meshes of sprites from the alpha of their pixels: the opaque
// pixels become a mask, the mask's contours become outer paths and holes,
// the paths are simplified, clipped and tessellated. Coordinates are pixels
// of the sprite's block, on the grid of pixel corners. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class SharedMeshData;
class Texture2D;
struct DeviceStencilState;

class SpriteMeshGenerator
{
public:
    struct mask
    {
        int w = 0, h = 0;
        dynamic_array<uint32_t> bits{kMemSprites};

        void init(int width, int height);
        // False outside the mask; the setters ignore positions outside it.
        bool tst(int x, int y) const;
        void set(int x, int y);
        void inv(int x, int y);
        void rst(int x, int y);
        // The index of the lowest set bit, or -1.
        int first() const;
    };

    struct vertex
    {
        Vector2f p{0, 0};
        Vector2f n{0, 0};
        // -1 convex, 1 concave.
        int s = 1;
        float c = 0;    // accumulated cost
        float cost = 0; // -1: not removable
        float dist = 0; // move distance of a convex removal
    };

    struct path
    {
        dynamic_array<vertex> m_path{kMemSprites};
        int w = 0, h = 0;
        int kind = '+'; // '+' outer shape, '-' hole
        float area = 0;
        Vector2f min{0, 0}, max{0, 0};
        dynamic_array<vertex> m_saved{kMemSprites};
        dynamic_array<int> m_invalid{kMemSprites};

        path() = default;
        // The traced contour: corners, fitted runs, normals moved by opt.
        path(const dynamic_array<vertex>& traced, int width, int height, int pathKind, float pathArea, float opt);

        void simplify(float level, int mode);
        void bbox();
        void clip();

    private:
        int wrap(int i) const;
        void dec(int i);
        void inf(int i);
        void cve_cost(int i);
        void cvx_cost(int i);
        bool convex_moved(int i, Vector2f& movedPrev, Vector2f& movedNext) const;
        int min_cost() const;
        bool select();
        bool self_intersect(const Vector2f& a, const Vector2f& b, int skipFrom, int skipTo) const;
        void fit(const dynamic_array<vertex>& in, int from, int to, dynamic_array<int>& kept) const;
    };

    // Builds the paths from pixels (row-major, first row first).
    void MakeShape(const ColorRGBA32* pixels, int width, int height, float level, uint8_t alphaTolerance,
                   bool holeDetection, unsigned extrude, float normalOffset, int mode);
    // Triangulates the paths (non-zero winding leaves the holes out).
    void Decompose(dynamic_array<Vector2f>& vertices, dynamic_array<uint16_t>& indices, bool snap) const;
    bool FindBounds(Rectf& bounds) const;
    // The path with its collinear vertices removed.
    dynamic_array<Vector2f> GetOptimizedPath(size_t index) const;
    float evaluateLOD(float factor, float area) const;

    dynamic_array<path>& GetPaths() { return m_paths; }
    const dynamic_array<path>& GetPaths() const { return m_paths; }

private:
    bool contour(dynamic_array<vertex>& out, int& kind, float& area);
    bool trace(const Vector2f& prev, const Vector2f& cur, Vector2f& next) const;
    void invmask(const dynamic_array<vertex>& traced);

    dynamic_array<path> m_paths{kMemSprites};
    mask m_reference;
    mask m_working;
};

// True when the rectangle lies outside the texture; otherwise the pixel
// bounds, cut to the texture.
bool GetSpriteMeshRectPixelBounds(int textureWidth, int textureHeight, const Rectf& rect, int& minX, int& minY,
                                  int& maxX, int& maxY);
// Exactly the position and first texture-coordinate channels, count vertices.
void SetSpriteMeshVertexCount(SharedMeshData& mesh, uint32_t count);
// 16-bit indices.
void SetSpriteMeshIndexCount(SharedMeshData& mesh, uint32_t count);

// The sprite mask's stencil state on the device, reference value 1.
void SetupMaskingStencilState(GfxDevice& device, const DeviceStencilState* state);
// The 32-bit vertex colour (r in the lowest byte) of a sprite draw: linear
// projects convert r, g and b from sRGB first.
uint32_t GetSpriteDeviceColor(const ColorRGBAf& color);

// Outlines (and optionally the mesh, bounds and UV transform) of a sprite's
// rectangle of the texture. Outlines given non-empty are used instead of the
// pixels. Logs when the texture's pixels cannot be read.
void GenerateSpriteOutline(PPtr<Texture2D> texture, float pixelsToUnits, const Rectf& rect, const Vector2f& pivotOffset,
                           float detail, uint8_t alphaTolerance, bool holeDetection, unsigned extrude,
                           int simplificationMode, bool keepSubPixelVertices,
                           std::vector<dynamic_array<Vector2f>>* outlines, SharedMeshData* mesh, Rectf* bounds,
                           Vector4f* uvTransform);

// The boundary of a triangle mesh (edges of exactly one triangle), chained
// into loops; the x and y of each edge's first vertex.
template<class PositionIterator>
void GenerateOutlineFromMeshData(const uint16_t* indices, size_t indexCount, PositionIterator positions,
                                 dynamic_array<Vector2f>& outline);

struct TriangleEdge
{
    uint32_t a, b;
    bool operator==(const TriangleEdge& o) const { return (a == o.a && b == o.b) || (a == o.b && b == o.a); }
};
struct TriangleEdgeHash
{
    size_t operator()(const TriangleEdge& e) const
    {
        const uint32_t lo = e.a < e.b ? e.a : e.b, hi = e.a < e.b ? e.b : e.a;
        return size_t(uint32_t((lo << 16) | hi));
    }
};

// Adds the edge with count 1, or counts it once more (keeping its first direction).
inline void AddOrIncrementEdgeCount(uint32_t first, uint32_t second,
                                    core::hash_map<TriangleEdge, int, TriangleEdgeHash>& edges)
{
    auto inserted = edges.insert(TriangleEdge{first, second}, 1);
    if (!inserted.second)
        ++inserted.first->second;
}

template<class PositionIterator>
void GenerateOutlineFromMeshData(const uint16_t* indices, size_t indexCount, PositionIterator positions,
                                 dynamic_array<Vector2f>& outline)
{
    core::hash_map<TriangleEdge, int, TriangleEdgeHash> edges(kMemTempAlloc);
    for (size_t i = 0; i + 2 < indexCount; i += 3)
    {
        AddOrIncrementEdgeCount(indices[i], indices[i + 1], edges);
        AddOrIncrementEdgeCount(indices[i + 1], indices[i + 2], edges);
        AddOrIncrementEdgeCount(indices[i + 2], indices[i], edges);
    }
    dynamic_array<TriangleEdge> boundary(kMemTempAlloc);
    for (const auto& entry : edges)
        if (entry.second == 1)
            boundary.push_back(entry.first);
    // Chain end to start; an edge that continues nothing starts a new loop.
    for (size_t k = 1; k < boundary.size(); ++k)
        for (size_t j = k; j < boundary.size(); ++j)
            if (boundary[j].a == boundary[k - 1].b)
            {
                std::swap(boundary[j], boundary[k]);
                break;
            }
    outline.clear();
    outline.reserve(boundary.size());
    for (const TriangleEdge& edge : boundary)
    {
        const auto& p = positions[edge.a];
        outline.push_back(Vector2f(p.x, p.y));
    }
}
