#include "Runtime/UI/DepthSort.h"

#include "Runtime/Utilities/Prefetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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

DepthSortGrid::DepthSortGrid(size_t expected) : m_CellIndex(kMemTempJobAlloc)
{
    // Small canvases, sorted every frame, pay for growth more than for their
    // work; big ones grow past this as before.
    const size_t room = std::min<size_t>(expected, 64);
    if (room != 0)
    {
        m_CellIndex.reserve(room);
        m_Cells.reserve(room);
        m_Chunks.reserve(room);
        m_Covered.reserve(16);
    }
    for (RecentCell& recent : m_Recent)
        recent = RecentCell{0, -1};
}

int32_t DepthSortGrid::CellAt(int x, int y)
{
    const uint64_t key = CellKey(x, y);
    RecentCell& recent = m_Recent[(uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u) >> 26];
    if (recent.cell >= 0 && recent.key == key)
        return recent.cell;
    int32_t& index = m_CellIndex.insert(std::make_pair(key, int32_t(-1))).first->second;
    if (index < 0)
    {
        index = int32_t(m_Cells.size());
        m_Cells.push_back(Cell{-1, -1});
    }
    recent = RecentCell{key, index};
    return index;
}

// The deepest entry the box overlaps, one deeper where any entry at that
// depth may not share a batch with r; 0 where it overlaps none.
int DepthSortGrid::GetDepthFor(const Cell& cell, const RenderableUIInstruction& r,
                               const RenderableUIInstruction* all) const
{
    int deepest = -1;
    bool breaks = false;
    const Vector4f& high = r.canvasBox.high;
#if defined(__SSE2__)
    const __m128 highs = _mm_loadu_ps(&high.x);
#endif
    for (int32_t c = cell.first; c >= 0; c = m_Chunks[size_t(c)].next)
    {
        const Chunk& chunk = m_Chunks[size_t(c)];
        for (int32_t i = 0; i < chunk.count; ++i)
        {
            // Overlaps(r.canvasBox, stored box) reads only r's high corner and the stored low one.
            const Vector4f& low = chunk.lows[i];
#if defined(__SSE2__)
            if (_mm_movemask_ps(_mm_cmpgt_ps(highs, _mm_loadu_ps(&low.x))) != 0xF)
                continue;
#else
            if (!(high.x > low.x && high.y > low.y && high.z > low.z && high.w > low.w))
                continue;
#endif
            const DepthSortEntry& entry = chunk.entries[i];
            if (entry.depth > deepest)
            {
                deepest = entry.depth;
                breaks = false;
            }
            if (entry.depth != deepest || breaks)
                continue;
            const RenderableUIInstruction& other = all[entry.instructionIndex];
            // An entry carries its element's material and texture: most breaks
            // are found without reading the element.
            if (&other != &r && (entry.materialID != r.material || entry.texture.m_ID != r.texture.m_ID))
                breaks = true;
            else
                breaks = BreaksBatch(other, r) != 0;
        }
    }
    if (deepest < 0)
        return 0;
    return breaks ? deepest + 1 : deepest;
}

void DepthSortGrid::Add(Cell& cell, const Vector4f& low, const DepthSortEntry& entry)
{
    if (cell.last < 0 || m_Chunks[size_t(cell.last)].count == kChunkSize)
    {
        const int32_t added = int32_t(m_Chunks.size());
        m_Chunks.resize_uninitialized(m_Chunks.size() + 1);
        m_Chunks[size_t(added)].count = 0;
        m_Chunks[size_t(added)].next = -1;
        if (cell.last < 0)
            cell.first = added;
        else
            m_Chunks[size_t(cell.last)].next = added;
        cell.last = added;
    }
    Chunk& chunk = m_Chunks[size_t(cell.last)];
    chunk.lows[chunk.count] = low;
    chunk.entries[chunk.count] = entry;
    ++chunk.count;
}

void DepthSortGrid::Reset(int baseDepth)
{
    // Cells stay known: an empty cell answers as a missing one.
    for (Cell& cell : m_Cells)
        cell = Cell{-1, -1};
    m_Chunks.clear_dealloc_none();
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
            const int32_t cell = CellAt(x, y);
            depth = std::max(depth, GetDepthFor(m_Cells[size_t(cell)], r, all));
            m_Covered.push_back(cell);
        }
    }
    const DepthSortEntry entry{r.index, depth, r.material, r.texture};
    for (int32_t cell : m_Covered)
        Add(m_Cells[size_t(cell)], r.canvasBox.low, entry);
    return m_BaseDepth + depth;
}

namespace
{
void PrefetchRenderable(const RenderableUIInstruction* r)
{
    PrefetchLines(r, sizeof(RenderableUIInstruction));
}

// A field of the drawing order as an unsigned number that orders as the
// field does: index, texture, material, depth, least significant first.
uint32_t SortField(const DepthSortEntry& e, int field)
{
    switch (field)
    {
        case 0:
            return uint32_t(e.instructionIndex) ^ 0x80000000u;
        case 1:
            return e.texture.m_ID;
        case 2:
            return uint32_t(e.materialID) ^ 0x80000000u;
        default:
            return uint32_t(e.depth) ^ 0x80000000u;
    }
}

// The order of DepthSortEntry::operator<, as a byte-wise radix sort that
// skips the bytes in which all entries agree. Entries already in index order
// need no index passes: the passes are stable.
void SortEntries(dynamic_array<DepthSortEntry>& entries)
{
    const size_t count = entries.size();
    if (count < 2)
        return;
    uint32_t varying[4] = {};
    uint32_t firstKeys[4];
    for (int field = 0; field < 4; ++field)
        firstKeys[field] = SortField(entries[0], field);
    bool inIndexOrder = true;
    for (size_t i = 1; i < count; ++i)
    {
        const DepthSortEntry& e = entries[i];
        for (int field = 0; field < 4; ++field)
            varying[field] |= SortField(e, field) ^ firstKeys[field];
        inIndexOrder &= entries[i - 1].instructionIndex <= e.instructionIndex;
    }
    if (inIndexOrder)
        varying[0] = 0;

    dynamic_array<DepthSortEntry> scratch(kMemTempJobAlloc);
    DepthSortEntry* from = entries.data();
    DepthSortEntry* to = nullptr;
    for (int field = 0; field < 4; ++field)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            if (((varying[field] >> shift) & 0xFFu) == 0)
                continue;
            if (to == nullptr)
            {
                scratch.resize_uninitialized(count);
                to = scratch.data();
            }
            uint32_t starts[256] = {};
            for (size_t i = 0; i < count; ++i)
                ++starts[(SortField(from[i], field) >> shift) & 0xFFu];
            uint32_t at = 0;
            for (uint32_t& start : starts)
            {
                const uint32_t n = start;
                start = at;
                at += n;
            }
            for (size_t i = 0; i < count; ++i)
                to[starts[(SortField(from[i], field) >> shift) & 0xFFu]++] = from[i];
            std::swap(from, to);
        }
    }
    if (from != entries.data())
        std::memcpy(static_cast<void*>(entries.data()), from, sizeof(DepthSortEntry) * count);
}
} // namespace

void SortOrderForBatching(const RenderableUIInstruction* input, unsigned count, int32_t* order, int bucketSize)
{
    const RenderableRun all{0, count};
    SortOrderForBatching(input, &all, 1, order, bucketSize);
}

void SortOrderForBatching(const RenderableUIInstruction* all, const RenderableRun* runs, int runCount, int32_t* order,
                          int bucketSize)
{
    size_t total = 0;
    for (int run = 0; run < runCount; ++run)
        total += runs[run].count;
    dynamic_array<DepthSortEntry> entries(kMemTempJobAlloc);
    entries.resize_uninitialized(total);
    DepthSortGrid grid(total);
    int maximum = 0;
    size_t placed = 0;
    // The renderables were written on other threads: those a few places
    // ahead are fetched while one is placed.
    constexpr unsigned kFetchAhead = 8;
    for (int run = 0; run < runCount; ++run)
    {
        const RenderableUIInstruction* input = all + runs[run].start;
        const unsigned count = runs[run].count;
        unsigned i = 0;
        while (i < count)
        {
            if (i + kFetchAhead < count)
                PrefetchRenderable(input + i + kFetchAhead);
            const RenderableUIInstruction& r = input[i];
            if (r.flat && !r.nestedCanvas)
            {
                const int depth = grid.AddAndGetDepthFor(r, all, bucketSize);
                maximum = std::max(maximum, depth);
                entries[placed++] = DepthSortEntry{r.index, depth, r.material, r.texture};
                ++i;
                continue;
            }
            // A barrier run: nothing moves across it and it shares no depth.
            // One that goes on into the next run resets the grid again there,
            // which leaves it as one reset at its end would.
            while (i < count && !(input[i].flat && !input[i].nestedCanvas))
            {
                ++maximum;
                entries[placed++] = DepthSortEntry{input[i].index, maximum, input[i].material, input[i].texture};
                ++i;
            }
            grid.Reset(maximum + 1);
        }
    }
    SortEntries(entries);
    for (size_t k = 0; k < total; ++k)
        order[k] = entries[k].instructionIndex;
}

void SortForBatching(const RenderableUIInstruction* input, unsigned count, RenderableUIInstruction* output,
                     int bucketSize)
{
    dynamic_array<int32_t> order(kMemTempJobAlloc);
    order.resize_uninitialized(count);
    SortOrderForBatching(input, count, order.data(), bucketSize);
    for (unsigned k = 0; k < count; ++k)
        output[k] = input[order[k]];
}
} // namespace UI
