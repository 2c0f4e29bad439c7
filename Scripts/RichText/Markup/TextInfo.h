#pragma once
// The layout result of a rich text: one record per laid-out character, word,
// link, line and page and one vertex buffer set per material. Entries past a
// count are stale. The arrays grow by these rules, so reallocation stays rare
// (powers of two up to 1024, then steps of 256). Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Markup/MeshInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

class Material;

namespace Scrivo
{
class SCV_FontAsset;
class SCV_SpriteAsset;
struct SCV_TextElement;
struct SCV_TextInfo;

struct SCV_Math
{
    static constexpr float kLargeExtent = 32767.0f;
    // Both bounds strict.
    static bool Approximately(float a, float b) { return b - 0.0001f < a && a < b + 0.0001f; }
};

struct Extents
{
    Vector2f min{0.0f, 0.0f};
    Vector2f max{0.0f, 0.0f};
    Extents() = default;
    Extents(Vector2f min_, Vector2f max_) : min(min_), max(max_) {}
};

struct SCV_Vertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector2f uv{0.0f, 0.0f};
    Vector2f uv2{0.0f, 0.0f};
    Vector2f uv4{0.0f, 0.0f};
    ColorRGBA32 color{0, 0, 0, 0};
};

enum SCV_TextElementType : int32_t
{
    kTextElementTypeCharacter = 0,
    kTextElementTypeSprite = 1,
};

// The vertices are declared TL, BL, TR, BR; the mesh holds BL, TL, TR, BR.
struct SCV_CharacterInfo
{
    char16_t character = 0;
    int32_t index = 0;
    int32_t elementType = kTextElementTypeCharacter;
    const SCV_TextElement* textElement = nullptr;
    SCV_FontAsset* fontAsset = nullptr;
    SCV_SpriteAsset* spriteAsset = nullptr;
    int32_t spriteIndex = 0;
    Material* material = nullptr;
    int32_t materialReferenceIndex = 0;
    bool isUsingAlternateTypeface = false;
    float pointSize = 0.0f;
    int32_t lineNumber = 0;
    int32_t pageNumber = 0;
    int32_t vertexIndex = 0;
    SCV_Vertex vertex_TL, vertex_BL, vertex_TR, vertex_BR;
    Vector3f topLeft{0.0f, 0.0f, 0.0f}, bottomLeft{0.0f, 0.0f, 0.0f}, topRight{0.0f, 0.0f, 0.0f}, bottomRight{0.0f, 0.0f, 0.0f};
    float origin = 0.0f;
    float ascender = 0.0f;
    float baseLine = 0.0f;
    float descender = 0.0f;
    float xAdvance = 0.0f;
    float aspectRatio = 0.0f;
    float scale = 0.0f;
    ColorRGBA32 color{0, 0, 0, 0};
    ColorRGBA32 underlineColor{0, 0, 0, 0};
    ColorRGBA32 strikethroughColor{0, 0, 0, 0};
    ColorRGBA32 highlightColor{0, 0, 0, 0};
    int32_t style = 0;
    bool isVisible = false;
};

struct SCV_WordInfo
{
    const void* textComponent = nullptr;
    int32_t firstCharacterIndex = 0;
    int32_t lastCharacterIndex = 0;   // inclusive
    int32_t characterCount = 0;

    // The characters of the words' own text info, first to last; empty
    // without a component.
    std::u16string GetWord(const SCV_TextInfo& info) const;
};

struct SCV_LineInfo
{
    int32_t controlCharacterCount = 0;
    int32_t characterCount = 0;
    int32_t visibleCharacterCount = 0;
    int32_t spaceCount = 0;
    int32_t wordCount = 0;
    int32_t firstCharacterIndex = 0;
    int32_t firstVisibleCharacterIndex = 0;
    int32_t lastCharacterIndex = 0;
    int32_t lastVisibleCharacterIndex = 0;
    float length = 0.0f;
    float lineHeight = 0.0f;
    float ascender = 0.0f;
    float baseline = 0.0f;
    float descender = 0.0f;
    float maxAdvance = 0.0f;
    float width = 0.0f;
    float marginLeft = 0.0f;
    float marginRight = 0.0f;
    int32_t alignment = 0;
    Extents lineExtents;
};

struct SCV_PageInfo
{
    int32_t firstCharacterIndex = 0;
    int32_t lastCharacterIndex = 0;
    float ascender = 0.0f;
    float baseLine = 0.0f;
    float descender = 0.0f;
};
// A span of linked text: where its id lies in the text and its characters.
struct SCV_LinkInfo
{
    const void* textComponent = nullptr;
    int32_t hashCode = 0;
    int32_t linkIdFirstCharacterIndex = 0;
    int32_t linkIdLength = 0;
    int32_t linkTextfirstCharacterIndex = 0;
    int32_t linkTextLength = 0;
    dynamic_array<char16_t> linkID{kMemDynamicArray};

    // Copies length characters of text from startIndex; linkIdLength is the caller's.
    void SetLinkID(std::u16string_view text, int32_t startIndex, int32_t length)
    {
        if (length <= 0 || startIndex < 0 || static_cast<size_t>(startIndex) + length > text.size())
            return;
        if (linkID.size() < static_cast<size_t>(length))
            linkID.resize_initialized(static_cast<size_t>(length), 0, kExactResize);
        for (int32_t k = 0; k < length; ++k)
            linkID[k] = text[startIndex + k];
    }

    std::u16string_view GetLinkID() const
    {
        if (textComponent == nullptr)
            return {};
        const size_t length = static_cast<size_t>(linkIdLength) < linkID.size() ? static_cast<size_t>(linkIdLength) : linkID.size();
        return std::u16string_view(linkID.data(), linkIdLength > 0 ? length : 0);
    }
};

struct SCV_TextInfo
{
    const void* textComponent = nullptr;
    int32_t characterCount = 0;
    int32_t spriteCount = 0;
    int32_t spaceCount = 0;
    int32_t wordCount = 0;
    int32_t linkCount = 0;
    int32_t lineCount = 0;
    int32_t pageCount = 0;
    int32_t materialCount = 0;
    dynamic_array<SCV_CharacterInfo> characterInfo{kMemRichText};
    dynamic_array<SCV_WordInfo> wordInfo{kMemRichText};
    dynamic_array<SCV_LinkInfo> linkInfo{kMemRichText};
    dynamic_array<SCV_LineInfo> lineInfo{kMemRichText};
    dynamic_array<SCV_PageInfo> pageInfo{kMemRichText};
    dynamic_array<SCV_MeshInfo> meshInfo{kMemRichText};
    // Empty until CopyMeshInfoVertexData.
    dynamic_array<SCV_MeshInfo> cachedMeshInfo{kMemRichText};

    SCV_TextInfo();
    // The owner's text info: mesh info 0 holds the component's mesh.
    SCV_TextInfo(const void* component, Mesh* mesh);

    // Counts to 0 and every mesh info's vertex count; buffers and
    // materialCount stay.
    void Clear();
    void ClearMeshInfo(bool updateMesh);
    void ClearAllMeshInfo();
    // Every mesh info shrunk to nothing in the given layout.
    void ResetVertexLayout(bool isVolumetric);
    void ClearUnusedVertices();
    // Every line record to no characters: counts and indices 0, extents
    // inverted.
    void ClearLineInfo();
    // Line records with an index at or past records are cleared likewise.
    void ResetLinesPast(int32_t records);
    // A snapshot of the positions, UVs and colours of every mesh info.
    void CopyMeshInfoVertexData();
    // Lines for size lines (a step of 256 above 1024, else the power of two
    // above size); new lines start with empty extents.
    void ResizeLineExtents(int32_t size);

    // The length the growth rules give for size elements.
    static int32_t BlockLength(int32_t size)
    {
        if (size > 1024)
            return size + 256;
        return NextPowerOfTwo(size);
    }
    static int32_t NextPowerOfTwo(int32_t size)
    {
        if (size <= 0)
            return 0;
        uint32_t v = static_cast<uint32_t>(size) - 1;
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        return static_cast<int32_t>(v + 1);
    }
    // The power of two above the length: 8 gives 16.
    template<class T>
    static void ResizeInternalArray(dynamic_array<T>& array)
    {
        Reallocate(array, NextPowerOfTwo(static_cast<int32_t>(array.size()) + 1));
    }

    // Always reallocated to the rounded length, keeping the elements that fit.
    template<class T>
    static void Resize(dynamic_array<T>& array, int32_t size)
    {
        Reallocate(array, BlockLength(size));
    }

    // Rounded only when block-allocated; reallocated only when the length changes.
    template<class T>
    static void Resize(dynamic_array<T>& array, int32_t size, bool isBlockAllocated)
    {
        const int32_t length = isBlockAllocated ? BlockLength(size) : (size > 0 ? size : 0);
        if (static_cast<size_t>(length) != array.size())
            Reallocate(array, length);
    }

private:
    template<class T>
    static void Reallocate(dynamic_array<T>& array, int32_t length)
    {
        dynamic_array<T> grown(array.get_memory_label());
        grown.resize_initialized(static_cast<size_t>(length), T{}, kExactResize);
        const size_t keep = array.size() < grown.size() ? array.size() : grown.size();
        for (size_t i = 0; i < keep; ++i)
            grown[i] = array[i];
        array.swap(grown);
    }
};
} // namespace Scrivo
