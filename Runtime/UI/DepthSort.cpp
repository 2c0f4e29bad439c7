#include "Runtime/UI/DepthSort.h"

#include <algorithm>
#include <cmath>

namespace UI
{
int BreaksBatch(const RenderableUIInstruction& a, const RenderableUIInstruction& b)
{
    if (&a == &b)
        return 0;
    if (!b.flat)
        return kBreakNotFlat;
    if (b.nestedCanvas)
        return kBreakNestedCanvas;
    if (a.material != b.material)
        return kBreakMaterial;
    if (a.clipping != b.clipping)
        return kBreakClipping;
    if (a.texture.m_ID != b.texture.m_ID)
        return kBreakTexture;
    if (a.alphaOnlyTexture != b.alphaOnlyTexture)
        return kBreakAlphaOnly;
    if (!a.clipping)
        return 0;
    const float kTolerance = 1e-6f;
    if (std::fabs(a.clipRect.x - b.clipRect.x) > kTolerance || std::fabs(a.clipRect.y - b.clipRect.y) > kTolerance ||
        std::fabs(a.clipRect.width - b.clipRect.width) > kTolerance ||
        std::fabs(a.clipRect.height - b.clipRect.height) > kTolerance)
        return kBreakClipRect;
    return 0;
}

int DepthSortLayer::GetDepthFor(const RenderableUIInstruction& r, const RenderableUIInstruction* all) const
{
    int deepest = -1;
    bool breaks = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (!Overlaps(r.canvasBox, boxes[i]))
            continue;
        const DepthSortEntry& entry = entries[i];
        if (entry.depth > deepest)
        {
            deepest = entry.depth;
            breaks = false;
        }
        if (entry.depth == deepest && !breaks)
            breaks = BreaksBatch(all[entry.instructionIndex], r) != 0;
    }
    if (deepest < 0)
        return 0;
    return breaks ? deepest + 1 : deepest;
}

namespace
{
// floor of a / s, with the quotient truncated first.
int FloorDiv(float value, int size)
{
    const float q = value / float(size);
    const int t = int(q);
    return float(t) > q ? t - 1 : t;
}

int CeilDiv(float value, int size)
{
    const float q = value / float(size);
    const int t = int(q);
    return float(t) < q ? t + 1 : t;
}

uint64_t CellKey(int x, int y)
{
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}
} // namespace

DepthSortGrid::DepthSortGrid() : m_Cells(kMemTempJobAlloc)
{
}

DepthSortGrid::~DepthSortGrid()
{
    for (auto& cell : m_Cells)
    {
        DepthSortLayer* layer = cell.second;
        VORLA_DELETE(layer, kMemTempJobAlloc);
    }
}

void DepthSortGrid::Reset(int baseDepth)
{
    // Cells stay allocated: an empty layer answers as a missing one.
    for (auto& cell : m_Cells)
    {
        cell.second->entries.clear_dealloc_none();
        cell.second->boxes.clear_dealloc_none();
    }
    m_BaseDepth = baseDepth;
}

int DepthSortGrid::AddAndGetDepthFor(const RenderableUIInstruction& r, const RenderableUIInstruction* all,
                                     int bucketSize)
{
    if (bucketSize < 1)
        bucketSize = 1;
    // low = (min x, min y, -max x, -max y)
    const float minX = r.canvasBox.low.x, minY = r.canvasBox.low.y;
    const float maxX = -r.canvasBox.low.z, maxY = -r.canvasBox.low.w;
    const int x0 = FloorDiv(minX, bucketSize), x1 = CeilDiv(maxX, bucketSize);
    const int y0 = FloorDiv(minY, bucketSize), y1 = CeilDiv(maxY, bucketSize);

    m_Covered.clear_dealloc_none();
    int depth = 0;
    for (int x = x0; x < x1; ++x)
    {
        for (int y = y0; y < y1; ++y)
        {
            DepthSortLayer*& layer = m_Cells[CellKey(x, y)];
            if (layer == nullptr)
                layer = VORLA_NEW(DepthSortLayer, kMemTempJobAlloc)();
            depth = std::max(depth, layer->GetDepthFor(r, all));
            m_Covered.push_back(layer);
        }
    }
    const DepthSortEntry entry{r.index, depth, r.material, r.texture};
    for (DepthSortLayer* layer : m_Covered)
    {
        layer->boxes.push_back(r.canvasBox);
        layer->entries.push_back(entry);
    }
    return m_BaseDepth + depth;
}

void SortForBatching(const RenderableUIInstruction* input, unsigned count, RenderableUIInstruction* output,
                     int bucketSize)
{
    dynamic_array<DepthSortEntry> entries(kMemTempJobAlloc);
    entries.resize_uninitialized(count);
    DepthSortGrid grid;
    int maximum = 0;
    unsigned i = 0;
    while (i < count)
    {
        const RenderableUIInstruction& r = input[i];
        if (r.flat && !r.nestedCanvas)
        {
            const int depth = grid.AddAndGetDepthFor(r, input, bucketSize);
            maximum = std::max(maximum, depth);
            entries[i] = DepthSortEntry{r.index, depth, r.material, r.texture};
            ++i;
            continue;
        }
        // A barrier run: nothing moves across it and it shares no depth.
        while (i < count && !(input[i].flat && !input[i].nestedCanvas))
        {
            ++maximum;
            entries[i] = DepthSortEntry{input[i].index, maximum, input[i].material, input[i].texture};
            ++i;
        }
        grid.Reset(maximum + 1);
    }
    std::sort(entries.begin(), entries.end());
    for (unsigned k = 0; k < count; ++k)
        output[k] = input[entries[k].instructionIndex];
}
} // namespace UI
