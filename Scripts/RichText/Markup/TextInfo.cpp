/*
 * Manages the layout records and the vertex buffers of each material between layouts. Clearing
 * resets counts or contents but keeps the arrays for reuse, so readers must stay below the counts.
 * Vertex work is passed on to each SCV_MeshInfo, while line records are reset and grown here. The
 * cached mesh infos are separate CPU copies that later layout changes do not touch.
 */
#include "Scripts/RichText/Markup/TextInfo.h"

namespace Scrivo
{
namespace
{
// New extents start inverted, with min high and max low, so the first real point compared replaces
// both.
constexpr float kLineExtentStart = 2147483648.0f;

void ResetLine(SCV_LineInfo& line)
{
    line.characterCount = 0;
    line.visibleCharacterCount = 0;
    // A line this layout does not close must not keep an earlier layout's
    // indices, which can lie past the records once they shrank.
    line.firstCharacterIndex = 0;
    line.firstVisibleCharacterIndex = 0;
    line.lastCharacterIndex = 0;
    line.lastVisibleCharacterIndex = 0;
    line.spaceCount = 0;
    line.wordCount = 0;
    line.controlCharacterCount = 0;
    line.width = 0.0f;
    line.maxAdvance = 0.0f;
    // Ascender starts low and descender high, so the first character's values win a max and min
    // comparison.
    line.ascender = -SCV_Math::kLargeExtent;
    line.descender = SCV_Math::kLargeExtent;
    line.lineExtents.min = Vector2f(SCV_Math::kLargeExtent, SCV_Math::kLargeExtent);
    line.lineExtents.max = Vector2f(-SCV_Math::kLargeExtent, -SCV_Math::kLargeExtent);
}

template<class T>
void Reuse(dynamic_array<T>& array, size_t length)
{
    // At an equal length the old contents stay, so the caller must overwrite every element.
    if (array.size() != length)
        array.resize_initialized(length, T{}, kExactResize);
}
} // namespace

std::u16string SCV_WordInfo::GetWord(const SCV_TextInfo& info) const
{
    std::u16string word;
    if (textComponent == nullptr)
        return word;
    // The last index is inclusive: 3 to 5 gives three characters. A reversed range gives none, and
    // a stale one ends at the last record.
    for (int32_t i = firstCharacterIndex; i <= lastCharacterIndex && i >= 0 && static_cast<size_t>(i) < info.characterInfo.size(); ++i)
        word.push_back(info.characterInfo[i].character);
    return word;
}

SCV_TextInfo::SCV_TextInfo()
{
    characterInfo.resize_initialized(8);
    wordInfo.resize_initialized(16);
    lineInfo.resize_initialized(2);
    pageInfo.resize_initialized(4);
    meshInfo.resize_initialized(1);
}

SCV_TextInfo::SCV_TextInfo(const void* component, Mesh* mesh)
    : textComponent(component)
{
    characterInfo.resize_initialized(8);
    wordInfo.resize_initialized(4);
    lineInfo.resize_initialized(2);
    pageInfo.resize_initialized(4);
    meshInfo.resize_initialized(1);
    // Only the pointer is set; the vertex arrays stay empty until ResizeMeshInfo gives them a
    // size.
    meshInfo[0].mesh = mesh;
    materialCount = 1;
}

void SCV_TextInfo::Clear()
{
    characterCount = 0;
    spriteCount = 0;
    spaceCount = 0;
    wordCount = 0;
    linkCount = 0;
    lineCount = 0;
    pageCount = 0;
    for (SCV_MeshInfo& info : meshInfo)
        info.vertexCount = 0;
}

void SCV_TextInfo::ClearMeshInfo(bool updateMesh)
{
    for (SCV_MeshInfo& info : meshInfo)
        info.Clear(updateMesh);
}

void SCV_TextInfo::ClearAllMeshInfo()
{
    ClearMeshInfo(true);
}

void SCV_TextInfo::ResetVertexLayout(bool isVolumetric)
{
    // Passing through size 0 drops the old index pattern, so the next growth fills from character
    // 0 in the new layout.
    for (SCV_MeshInfo& info : meshInfo)
        info.ResizeMeshInfo(0, isVolumetric);
}

void SCV_TextInfo::ClearUnusedVertices()
{
    for (SCV_MeshInfo& info : meshInfo)
        info.ClearUnusedVertices(0);
}

void SCV_TextInfo::ClearLineInfo()
{
    if (lineInfo.empty())
        lineInfo.resize_initialized(2);
    for (SCV_LineInfo& line : lineInfo)
        ResetLine(line);
}

void SCV_TextInfo::ResetLinesPast(int32_t records)
{
    // One index out of range resets the whole line. With 8 records, a last index of 7 is kept and
    // 8 is not.
    for (SCV_LineInfo& line : lineInfo)
        if (line.firstCharacterIndex >= records || line.firstVisibleCharacterIndex >= records || line.lastCharacterIndex >= records ||
            line.lastVisibleCharacterIndex >= records)
            ResetLine(line);
}

// Leaves out normals, tangents, indices and vertexCount, and the copies get no mesh.
void SCV_TextInfo::CopyMeshInfoVertexData()
{
    if (cachedMeshInfo.size() != meshInfo.size())
        cachedMeshInfo.resize_initialized(meshInfo.size(), SCV_MeshInfo(), kExactResize);
    for (size_t i = 0; i < meshInfo.size(); ++i)
    {
        const SCV_MeshInfo& from = meshInfo[i];
        SCV_MeshInfo& to = cachedMeshInfo[i];
        // The positions set the length; shorter UV or colour streams are padded with zeros.
        const size_t length = from.vertices.size();
        Reuse(to.vertices, length);
        Reuse(to.uvs0, length);
        Reuse(to.uvs2, length);
        Reuse(to.colors32, length);
        for (size_t k = 0; k < length; ++k)
        {
            to.vertices[k] = from.vertices[k];
            to.uvs0[k] = k < from.uvs0.size() ? from.uvs0[k] : Vector2f(0.0f, 0.0f);
            to.uvs2[k] = k < from.uvs2.size() ? from.uvs2[k] : Vector2f(0.0f, 0.0f);
            to.colors32[k] = k < from.colors32.size() ? from.colors32[k] : ColorRGBA32(0, 0, 0, 0);
        }
    }
}

void SCV_TextInfo::ResizeLineExtents(int32_t size)
{
    // Adding 1 leaves at least one spare line: 7 gives 8, 8 gives 16, and 1025 gives 1281. A
    // smaller size shrinks the array and drops the lines past it.
    const int32_t length = size > 1024 ? size + 256 : NextPowerOfTwo(size + 1);
    dynamic_array<SCV_LineInfo> lines(kMemRichText);
    lines.resize_initialized(static_cast<size_t>(length > 0 ? length : 0));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i < lineInfo.size())
        {
            lines[i] = lineInfo[i];
            continue;
        }
        lines[i].lineExtents.min = Vector2f(kLineExtentStart, kLineExtentStart);
        lines[i].lineExtents.max = Vector2f(-kLineExtentStart, -kLineExtentStart);
        lines[i].ascender = -SCV_Math::kLargeExtent;
        lines[i].descender = SCV_Math::kLargeExtent;
    }
    // The old storage goes away with the local array, so references to earlier line records end
    // here.
    lineInfo.swap(lines);
}
} // namespace Scrivo
