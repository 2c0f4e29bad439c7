#pragma once
// Reorders a canvas's drawn sub-meshes so that those able to share a draw
// call become neighbours without changing what is seen: an element moves
// past another only where the two do not overlap in canvas space. Runs in
// the canvas's batch jobs, on data no other thread touches meanwhile.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/UI/CanvasData.h"

#include <cstdint>

namespace UI
{
// One drawn sub-mesh of an instruction.
struct RenderableUIInstruction
{
    int32_t material;
    TextureID texture;
    TextureID alphaTexture;
    Vector4f texelSize;
    // One reference held while valid (none for a nested-canvas placeholder).
    SharedMeshData* meshData;
    SubMesh subMesh;
    // Position in the array the renderable sits in.
    int32_t index;
    Matrix4x4f transform;
    VectorizedBox canvasBox;
    MinMaxAABB canvasBounds;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    bool alphaOnlyTexture;
    bool clipping;
    bool nestedCanvas;
    bool flat;
    bool valid;
};

// Strict: boxes that only touch do not overlap.
inline bool Overlaps(const VectorizedBox& a, const VectorizedBox& b)
{
    return a.high.x > b.low.x && a.high.y > b.low.y && a.high.z > b.low.z && a.high.w > b.low.w;
}

enum BatchBreakReason
{
    kBreakNotFlat = 1,
    kBreakNestedCanvas = 2,
    kBreakMaterial = 4,
    kBreakClipping = 8,
    kBreakTexture = 16,
    kBreakAlphaOnly = 32,
    kBreakClipRect = 64,
};

// 0 when b may follow a in the same batch, else the first reason found.
int BreaksBatch(const RenderableUIInstruction& a, const RenderableUIInstruction& b);

struct DepthSortEntry
{
    int32_t instructionIndex;
    int32_t depth;
    int32_t materialID;
    TextureID texture;

    bool operator<(const DepthSortEntry& o) const
    {
        if (depth != o.depth)
            return depth < o.depth;
        if (materialID != o.materialID)
            return materialID < o.materialID;
        if (texture.m_ID != o.texture.m_ID)
            return texture.m_ID < o.texture.m_ID;
        return instructionIndex < o.instructionIndex;
    }
};

// Cells of the bucket size over canvas space, for one sort. A cell's
// entries live in chunks of one pool, so a sort allocates a few times, not
// once per cell and growth.
class DepthSortGrid
{
public:
    // Room for about this many elements, taken once rather than grown.
    explicit DepthSortGrid(size_t expected = 0);
    DepthSortGrid(const DepthSortGrid&) = delete;
    DepthSortGrid& operator=(const DepthSortGrid&) = delete;

    int AddAndGetDepthFor(const RenderableUIInstruction& r, const RenderableUIInstruction* all, int bucketSize);
    // Empties every cell; the base depth then counts from the value given.
    void Reset(int baseDepth);
    int GetBaseDepth() const { return m_BaseDepth; }

private:
    enum { kChunkSize = 16, kRecentCells = 64 };
    // Entries with, index for index, the low corners of their canvas boxes
    // (all an overlap test needs of a stored box).
    struct Chunk
    {
        Vector4f lows[kChunkSize];
        DepthSortEntry entries[kChunkSize];
        int32_t count;
        int32_t next;
    };
    // First and last chunk, -1 while empty.
    struct Cell
    {
        int32_t first;
        int32_t last;
    };
    struct RecentCell
    {
        uint64_t key;
        int32_t cell;
    };

    int32_t CellAt(int x, int y);
    int GetDepthFor(const Cell& cell, const RenderableUIInstruction& r, const RenderableUIInstruction* all) const;
    void Add(Cell& cell, const Vector4f& low, const DepthSortEntry& entry);

    core::hash_map<uint64_t, int32_t> m_CellIndex;
    dynamic_array<Cell> m_Cells{kMemTempJobAlloc};
    dynamic_array<Chunk> m_Chunks{kMemTempJobAlloc};
    dynamic_array<int32_t> m_Covered{kMemTempJobAlloc};
    // The cells looked up last, by a hash of their key: neighbours in the
    // hierarchy mostly fall in the same few cells.
    RecentCell m_Recent[kRecentCells];
    int m_BaseDepth = 0;
};

// The drawing order of the count renderables of input, as their positions
// in input: the batch jobs read the renderables where they lie.
void SortOrderForBatching(const RenderableUIInstruction* input, unsigned count, int32_t* order, int bucketSize);

// Renderables all[start] .. all[start + count - 1], as one expansion block
// left them.
struct RenderableRun
{
    uint32_t start;
    uint32_t count;
};
// The same over the runs, in their order, as if they lay one after another:
// the blocks' renderables are sorted where they were written, each carrying
// its position in all as its index. order holds the sum of the runs' counts.
void SortOrderForBatching(const RenderableUIInstruction* all, const RenderableRun* runs, int runCount, int32_t* order,
                          int bucketSize);
// Copies the count renderables of input into output in drawing order.
void SortForBatching(const RenderableUIInstruction* input, unsigned count, RenderableUIInstruction* output,
                     int bucketSize);
} // namespace UI
