// The readers of the kit's data files. Every count is checked against the
// bytes the stream still holds before anything is allocated, and every index
// against what it indexes, so the solver never reads outside its arrays.

#include "Platform/Enlighten/EnlightenInternal.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Enlighten
{
namespace
{
// Also caps materials and probes. At 16,777,216 a count plus one still fits a 32-bit value, and
// byte sizes built from it are worked out in 64 bits.
constexpr uint32_t kMaxPoints = 1u << 24;

// Borrows the stream, which must outlive the reader. Arrays it hands out belong to the caller and
// go back through Geo::AlignedFree.
class StreamReader
{
public:
    explicit StreamReader(Geo::IGeoStream& stream) : m_Stream(stream) {}

    // Copies raw bytes over the value, so T must be plain data laid out exactly as in the file.
    template<class T>
    bool Value(T& value)
    {
        return m_Stream.Read(&value, sizeof(T), 1) == 1;
    }

    // Null when the stream holds fewer than count elements; never null for 0.
    template<class T>
    T* Array(uint64_t count, const char* tag)
    {
        // Dividing the bytes left avoids the overflow that multiplying count could cause. With 10
        // bytes left and 4-byte elements the limit is 2, so a count of 3 is refused before any
        // memory is taken.
        if (count > m_Stream.GetBytesLeft() / sizeof(T))
            return nullptr;
        // A count of zero still gets room for one element, so callers can read null as failure
        // alone. That element is uninitialised and must not be read.
        T* array = static_cast<T*>(Geo::AlignedMalloc(size_t(count == 0 ? 1 : count) * sizeof(T), 16, tag));
        if (array == nullptr)
            return nullptr;
        if (count != 0 && m_Stream.Read(array, sizeof(T), size_t(count)) != count)
        {
            Geo::AlignedFree(array);
            return nullptr;
        }
        return array;
    }

    // Optional sections: a count, then (id, byte length, bytes) each. Sections
    // outside the mask, and those the handler does not know, are skipped.
    template<class Handler>
    bool Sections(uint32_t mask, Handler handler)
    {
        // The count needs no limit of its own: each section takes at least eight bytes for its id
        // and length, so an inflated count runs out of stream and fails.
        uint32_t count = 0;
        if (!Value(count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t id = 0, length = 0;
            if (!Value(id) || !Value(length) || length > m_Stream.GetBytesLeft())
                return false;
            // Taken after the id and length are read, so it marks the end of the payload. At
            // position 100 with length 12 it is 112; a handler that stops at 108 is moved on to
            // 112.
            const uint64_t end = m_Stream.GetPosition() + length;
            // One shared bit is enough to pass the mask, so a handler still has to compare the id
            // itself. A mask of zero calls no handler but still walks and checks the list.
            if ((id & mask) != 0 && !handler(id, length))
                return false;
            // Reading less than the section is fine, but reading past it means the handler has
            // eaten into the next one.
            if (m_Stream.GetPosition() > end)
                return false;
            m_Stream.SetPosition(end);
        }
        return m_Stream.IsOk();
    }

private:
    Geo::IGeoStream& m_Stream;
};

bool Finite(float value)
{
    // NaN and infinity are refused at load because a single one would spread through every sum it
    // enters.
    return std::isfinite(value);
}

// Row starts of a compressed table: from 0, never falling, ending at entries.
bool ValidStarts(const uint32_t* starts, uint64_t rows, uint32_t entries)
{
    // Reads starts[rows], so the table must hold rows + 1 values. For 3 rows and 5 entries {0, 2,
    // 2, 5} passes, with row 1 empty, while {0, 3, 2, 5} fails because it falls. Fixed ends plus
    // no fall keep each start within 0 to entries.
    if (starts[0] != 0 || starts[rows] != entries)
        return false;
    for (uint64_t i = 0; i < rows; ++i)
        if (starts[i] > starts[i + 1])
            return false;
    return true;
}

bool ValidHeader(const DataBlockHeader& header, uint32_t magic)
{
    // The solver type has a lower bound only; -1 is the smallest value accepted.
    return header.m_Magic == magic && header.m_SolverType >= -1;
}

template<class T>
T* NewRecord(const char* tag)
{
    void* memory = Geo::AlignedMalloc(sizeof(T), 16, tag);
    if (memory == nullptr)
        return nullptr;
    // No constructor runs, so T must be plain data for which zero bytes are a valid start. The
    // readers count on this: after a failure, the tables not yet reached are null pointers.
    std::memset(memory, 0, sizeof(T));
    return static_cast<T*>(memory);
}
} // namespace

// Only validates: no byte of the block is changed. The length covers the record and its floats,
// and is tested before the magic is read so that a short block is never looked into.
bool ConvertEndianPrecomputedVisibilityData(PrecomputedVisibilityData* data, uint32_t length)
{
    // The files are little-endian, as is every machine this kit runs on.
    if (data == nullptr || length < sizeof(PrecomputedVisibilityData) || data->m_Magic != kVisibilityMagic)
        return false;
    // The sum is done in 64 bits so it cannot wrap. Ten points need 8 + 40 = 48 bytes; a longer
    // block is accepted.
    if (data->m_PointCount > kMaxPoints ||
        uint64_t(length) < sizeof(PrecomputedVisibilityData) + uint64_t(data->m_PointCount) * 4)
        return false;
    const float* values = data->GetEnvironmentVisibility();
    for (uint32_t i = 0; i < data->m_PointCount; ++i)
        if (!Finite(values[i]))
            return false;
    return true;
}

// Returns a record the caller must give to DeleteInputWorkspace, or null with everything already
// freed.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sections)
{
    StreamReader in(stream);
    InputWorkspace* workspace = NewRecord<InputWorkspace>("InputWorkspace");
    if (workspace == nullptr)
        return nullptr;
    // The && chain reads the fields in file order and stops at the first failure, so its order is
    // part of the format. The edges are signed, hence the test against zero as well as the
    // maximum.
    bool ok = in.Value(workspace->m_Header) && ValidHeader(workspace->m_Header, kInputWorkspaceMagic) &&
              in.Value(workspace->m_PointCount) && in.Value(workspace->m_AlbedoWidth) &&
              in.Value(workspace->m_AlbedoHeight) && workspace->m_PointCount <= kMaxPoints &&
              workspace->m_AlbedoWidth >= 0 && workspace->m_AlbedoWidth <= kMaxImageEdge &&
              workspace->m_AlbedoHeight >= 0 && workspace->m_AlbedoHeight <= kMaxImageEdge;
    if (ok)
        ok = (workspace->m_Points = in.Array<InputPoint>(workspace->m_PointCount, "InputWorkspace")) != nullptr;
    for (uint32_t i = 0; ok && i < workspace->m_PointCount; ++i)
    {
        const InputPoint& p = workspace->m_Points[i];
        for (int c = 0; c < 3; ++c)
            ok = ok && Finite(p.m_Position[c]) && Finite(p.m_Normal[c]) && Finite(p.m_DefaultAlbedo[c]);
    }
    // No section is interpreted here: the handler accepts each one unread and Sections steps over
    // it.
    ok = ok && in.Sections(sections, [](uint32_t, uint32_t) { return true; });
    if (!ok)
    {
        // Works on a half-read record too, since m_Points is either null or a complete array.
        DeleteInputWorkspace(workspace);
        return nullptr;
    }
    return workspace;
}

void DeleteInputWorkspace(InputWorkspace* workspace)
{
    if (workspace == nullptr)
        return;
    Geo::AlignedFree(workspace->m_Points);
    Geo::AlignedFree(workspace);
}

// Reads the fixed fields, then four tables, then the optional sections. Nothing is returned until
// every start, point index and weight has been checked; the caller frees the result with
// DeleteRadSystemCore.
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sections)
{
    StreamReader in(stream);
    RadSystemCore* core = NewRecord<RadSystemCore>("RadSystemCore");
    if (core == nullptr)
        return nullptr;
    uint32_t formFactorCount = 0, texelEntryCount = 0;
    bool ok = in.Value(core->m_Header) && ValidHeader(core->m_Header, kSystemCoreMagic) &&
              in.Value(core->m_PointCount) && in.Value(core->m_OutputWidth) && in.Value(core->m_OutputHeight) &&
              in.Value(core->m_AlbedoWidth) && in.Value(core->m_AlbedoHeight) && in.Value(formFactorCount) &&
              in.Value(texelEntryCount);
    ok = ok && core->m_PointCount <= kMaxPoints && core->m_OutputWidth >= 0 &&
         core->m_OutputWidth <= kMaxImageEdge && core->m_OutputHeight >= 0 &&
         core->m_OutputHeight <= kMaxImageEdge && core->m_AlbedoWidth >= 0 &&
         core->m_AlbedoWidth <= kMaxImageEdge && core->m_AlbedoHeight >= 0 &&
         core->m_AlbedoHeight <= kMaxImageEdge;
    // Computed only once the edges have passed, as they could be negative or unread before. The
    // largest product is 4096 × 4096 = 16,777,216.
    const uint64_t texels = ok ? uint64_t(core->m_OutputWidth) * uint64_t(core->m_OutputHeight) : 0;
    // One start more than there are points, so row i always ends at start i + 1, the last row
    // included.
    ok = ok && (core->m_FormFactorStart = in.Array<uint32_t>(uint64_t(core->m_PointCount) + 1, "RadSystemCore"));
    ok = ok && (core->m_FormFactors = in.Array<FormFactorEntry>(formFactorCount, "RadSystemCore"));
    ok = ok && (core->m_TexelStart = in.Array<uint32_t>(texels + 1, "RadSystemCore"));
    ok = ok && (core->m_TexelEntries = in.Array<TexelEntry>(texelEntryCount, "RadSystemCore"));
    // Has to follow all four reads, because it compares the start tables with the entry counts
    // that were really loaded.
    ok = ok && ValidStarts(core->m_FormFactorStart, core->m_PointCount, formFactorCount) &&
         ValidStarts(core->m_TexelStart, texels, texelEntryCount);
    for (uint32_t i = 0; ok && i < formFactorCount; ++i)
        ok = core->m_FormFactors[i].m_Point < core->m_PointCount && Finite(core->m_FormFactors[i].m_Weight);
    for (uint32_t i = 0; ok && i < texelEntryCount; ++i)
        ok = core->m_TexelEntries[i].m_Point < core->m_PointCount && Finite(core->m_TexelEntries[i].m_Weight);
    // The handler reads through the same reader, which stands at the first byte of the section
    // when it is called.
    ok = ok && in.Sections(sections, [&](uint32_t id, uint32_t length) {
        if (id != kSectionDirectionality)
            return true;
        // A second directionality section is refused, as it would overwrite the pointer and leak
        // the first array. The length must be three floats per form factor: 100 entries need
        // exactly 1200 bytes.
        if (core->m_FormFactorDirections != nullptr || uint64_t(length) != uint64_t(formFactorCount) * 12)
            return false;
        // Stored in the record at once, so a later failure frees it along with the other tables.
        core->m_FormFactorDirections = in.Array<float>(uint64_t(formFactorCount) * 3, "RadSystemCore");
        if (core->m_FormFactorDirections == nullptr)
            return false;
        for (uint64_t i = 0; i < uint64_t(formFactorCount) * 3; ++i)
            if (!Finite(core->m_FormFactorDirections[i]))
                return false;
        return true;
    });
    if (!ok)
    {
        DeleteRadSystemCore(core);
        return nullptr;
    }
    return core;
}

void DeleteRadSystemCore(RadSystemCore* core)
{
    if (core == nullptr)
        return;
    Geo::AlignedFree(core->m_FormFactorStart);
    Geo::AlignedFree(core->m_FormFactors);
    Geo::AlignedFree(core->m_TexelStart);
    Geo::AlignedFree(core->m_TexelEntries);
    Geo::AlignedFree(core->m_FormFactorDirections);
    // The record goes last because the pointers above are read from it.
    Geo::AlignedFree(core);
}

// Success hands over three separate allocations: the record and its two tables.
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, uint32_t sections)
{
    StreamReader in(stream);
    auto* data = NewRecord<ClusterAlbedoWorkspaceMaterialData>("ClusterAlbedoWorkspaceMaterialData");
    if (data == nullptr)
        return nullptr;
    bool ok = in.Value(data->m_Magic) && data->m_Magic == kMaterialDataMagic && in.Value(data->m_PointCount) &&
              in.Value(data->m_MaterialCount) && data->m_PointCount <= kMaxPoints &&
              data->m_MaterialCount <= kMaxPoints;
    ok = ok && (data->m_PointMaterials = in.Array<PointMaterial>(data->m_PointCount, "MaterialData"));
    ok = ok && (data->m_MaterialGuids = in.Array<Geo::GeoGuid>(data->m_MaterialCount, "MaterialData"));
    // A point's material must exist, so a file with points but no materials fails. Texel
    // coordinates get only a lower bound here, since the image size is not known yet; TexelOf
    // tests the upper one.
    for (uint32_t i = 0; ok && i < data->m_PointCount; ++i)
        ok = data->m_PointMaterials[i].m_Material < data->m_MaterialCount &&
             data->m_PointMaterials[i].m_TexelX >= 0 && data->m_PointMaterials[i].m_TexelY >= 0;
    ok = ok && in.Sections(sections, [](uint32_t, uint32_t) { return true; });
    if (!ok)
    {
        Geo::AlignedFree(data->m_PointMaterials);
        Geo::AlignedFree(data->m_MaterialGuids);
        Geo::AlignedFree(data);
        return nullptr;
    }
    return data;
}

// Follows the same scheme as ReadRadSystemCore, with one row of entries per probe and one
// visibility value per probe. The caller frees the result with DeleteRadProbeSetCore.
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sections)
{
    StreamReader in(stream);
    RadProbeSetCore* core = NewRecord<RadProbeSetCore>("RadProbeSetCore");
    if (core == nullptr)
        return nullptr;
    uint32_t entryCount = 0;
    bool ok = in.Value(core->m_Header) && ValidHeader(core->m_Header, kProbeSetCoreMagic) &&
              in.Value(core->m_ProbeCount) && in.Value(core->m_SystemGuid) && in.Value(entryCount) &&
              core->m_ProbeCount <= kMaxPoints;
    ok = ok && (core->m_EntryStart = in.Array<uint32_t>(uint64_t(core->m_ProbeCount) + 1, "RadProbeSetCore"));
    ok = ok && (core->m_Entries = in.Array<ProbeEntry>(entryCount, "RadProbeSetCore"));
    ok = ok && (core->m_EnvironmentVisibility = in.Array<float>(core->m_ProbeCount, "RadProbeSetCore"));
    // Once this holds, the entries of probe i are those from start i up to, but not including,
    // start i + 1.
    ok = ok && ValidStarts(core->m_EntryStart, core->m_ProbeCount, entryCount);
    for (uint32_t i = 0; ok && i < entryCount; ++i)
    {
        const ProbeEntry& e = core->m_Entries[i];
        ok = Finite(e.m_SolidAngle) && Finite(e.m_Direction[0]) && Finite(e.m_Direction[1]) &&
             Finite(e.m_Direction[2]);
    }
    for (uint32_t i = 0; ok && i < core->m_ProbeCount; ++i)
        ok = Finite(core->m_EnvironmentVisibility[i]);
    ok = ok && in.Sections(sections, [](uint32_t, uint32_t) { return true; });
    if (!ok)
    {
        DeleteRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

void DeleteRadProbeSetCore(RadProbeSetCore* core)
{
    if (core == nullptr)
        return;
    Geo::AlignedFree(core->m_EntryStart);
    Geo::AlignedFree(core->m_Entries);
    Geo::AlignedFree(core->m_EnvironmentVisibility);
    Geo::AlignedFree(core);
}

bool GetTextureSize(const RadSystemCore* core, TextureType type, int resolutionScale, int& width, int& height)
{
    // Cleared first, so a refused call leaves 0 × 0 rather than stale values.
    width = height = 0;
    if (core == nullptr || resolutionScale < 1)
        return false;
    // Every type other than albedo shares the output size. A 64 × 32 output at scale 2 gives 128 ×
    // 64.
    if (type == ENLIGHTEN_ALBEDO_TEXTURE)
    {
        width = core->m_AlbedoWidth * resolutionScale;
        height = core->m_AlbedoHeight * resolutionScale;
    }
    else
    {
        width = core->m_OutputWidth * resolutionScale;
        height = core->m_OutputHeight * resolutionScale;
    }
    return true;
}
} // namespace Enlighten
