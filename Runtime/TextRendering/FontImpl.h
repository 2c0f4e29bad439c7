#pragma once
// The data and logic of a font: the glyph table and its lookups, the stored
// fields after the engine object's own, the dynamic font's FreeType faces and
// its glyph atlas. Main thread (the thread that generates text).

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/sorted_vector.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/TextRendering/TextFormat.h"

#include <cstdint>
#include <set>
#include <utility>

class UTF16String;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
class DynamicFontData;

// Kerning adjustments of (first, second) code pairs, kept in stored order,
// which is the order the generator's binary search expects.
typedef std::pair<std::pair<uint16_t, uint16_t>, float> KerningEntry;
struct KerningValues : dynamic_array<KerningEntry>
{
    KerningValues() : dynamic_array<KerningEntry>(kMemFont) {}
};
inline void InsertMapEntry(KerningValues& values, KerningEntry&& entry) { values.push_back(entry); }

class FontImpl
{
public:
    struct CharacterInfo
    {
        uint32_t index = 0xFFFFFFFFu;
        Rectf uv;
        Rectf vert;
        float advance = 0.0f;
        int32_t size = 0;
        uint32_t style = 0;
        float scale = 1.0f;
        int32_t lastUsedFrame = 0;
        bool flipped = false;

        // Lookup order: index, size, style, scale.
        bool operator<(const CharacterInfo& o) const
        {
            if (index != o.index)
                return index < o.index;
            if (size != o.size)
                return size < o.size;
            if (style != o.style)
                return style < o.style;
            return scale < o.scale;
        }

        DECLARE_SERIALIZE(CharacterInfo)
    };

    struct IntRect
    {
        int32_t x, y, width, height;
    };

    struct TexturePosition
    {
        int32_t x, y;
        // Nearer the block's top-left corner first.
        bool operator<(const TexturePosition& o) const
        {
            const int64_t a = int64_t(x) + y, b = int64_t(o.x) + o.y;
            return a != b ? a < b : x < o.x;
        }
    };

    typedef sorted_vector<CharacterInfo, std::less<CharacterInfo>, stl_allocator<CharacterInfo, kMemFontId>> CharacterLookup;
    typedef std::set<TexturePosition, std::less<TexturePosition>, stl_allocator<TexturePosition, kMemFontId>> FreePositions;

    explicit FontImpl(TextRendering::Font& owner);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    // The implementation's stored fields, after the engine object's.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Reset();
    void AwakeFromLoadImpl(int mode);

    TextRendering::Font& GetFont() const { return *m_Font; }
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // Per character of every text laid out: inline.
    uint32_t GetGlyphNo(uint32_t character) const
    {
        if (m_ConvertCase == 2 || m_ConvertCase == 1)
        {
            uint32_t low = character & 0xFF;
            if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
                low += 32;
            else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
                low -= 32;
            return uint32_t(int32_t(int8_t(uint8_t(low)))) - uint32_t(m_AsciiStartOffset);
        }
        return character - uint32_t(m_AsciiStartOffset);
    }
    bool HasCharacter(uint32_t character, int size, uint32_t style);
    // Flags words (may be null) get bit 0 for an ignored size, bit 1 for an ignored style.
    bool HasCharacterInTexture(uint32_t character, int size, uint32_t style, float scale, uint32_t* flags);
    float GetCharacterAdvance(uint32_t character, int size, uint32_t style, float scale, uint32_t* flags);
    void GetCharacterRenderInfo(uint32_t character, int size, uint32_t style, float scale, Rectf& vert, Rectf& uv,
                                bool& flipped, uint32_t* flags);
    // -1 (0xFFFFFFFF) when a character without an advance comes first.
    uint32_t GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width, int size, uint32_t style);
    void CheckFontWithCustomSizeStyleIsDynamic(int& size, uint32_t& style, uint32_t* flags) const;
    void CacheRects();

    // Dynamic fonts over FreeType.
    void SetupDynamicFont();
    // 8-bit pixels valid until the next glyph is rendered, or null; the
    // outputs are set whenever a face was found.
    const uint8_t* GetCharacterBitmap(unsigned& width, unsigned& height, int& pitch, Rectf& vert, float& advance,
                                      uint32_t character, int size, float scale, uint32_t style);
    DynamicFontData& GetDynamicData() { return *m_DynamicData; }

    // The glyph atlas.
    bool CacheFontForText(const uint16_t* text, int count, int size, float scale, uint32_t style,
                          const dynamic_array<TextFormatChange>* changes);
    bool ResetCachedTexture();
    bool AddCharacterToTexture(uint32_t character, int size, float scale, uint32_t style);
    void AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, uint32_t character, bool flipped,
                               int size, uint32_t style, float scale);
    bool IsRectFree(const IntRect& rect) const;
    void ResetPackingData();
    void GrowTexture(int pixelSize);
    void InvokeFontTextureRebuiltCallback();
    static void LoadAllFonts();

    static constexpr int kDynamicFont = -2;

    // Fields in declaration order.
    KerningValues m_KerningValues;
    float m_Tracking;
    int32_t m_CharacterSpacing;
    int32_t m_CharacterPadding;
    int32_t m_AsciiStartOffset;
    bool m_UseLegacyBoundsCalculation;
    int32_t m_ConvertCase;
    float m_PixelScale;
    dynamic_array<CharacterInfo> m_CharacterRects;
    CharacterLookup m_CharacterLookup;
    TextRendering::Font* m_Font;
    dynamic_array<char> m_FontData;
    dynamic_array<core::string> m_FontNames;
    dynamic_array<PPtr<TextRendering::Font>> m_FallbackFonts;
    dynamic_array<IntRect> m_UsedRects;
    FreePositions m_FreePositions;
    // The search restarts at the first position not below this one; none: at the end.
    TexturePosition m_CurrentPosition;
    bool m_CurrentPositionAtEnd;
    uint32_t m_TexWidth;
    uint32_t m_TexHeight;
    uint32_t m_PackBlockSize;
    uint32_t m_PackBlockIndex;
    uint32_t m_DefaultStyle;
    float m_Ascent;
    float m_Descent;
    int32_t m_FontRenderingMode;
    int32_t m_RebuildNesting;
    DynamicFontData* m_DynamicData;

    // Changes with every change of the glyph lookup of any font, never back
    // to a value another lookup had: equal numbers mean equal glyph records.
    uint64_t GetLookupGeneration() const { return m_LookupGeneration; }

private:
    // Look-ups of the glyph numbers below kFlatGlyphs for the last size, style
    // and scale asked, filled as they are found. Entries point into the lookup,
    // so every change of it empties the table, as does another size, style or
    // scale.
    static constexpr uint32_t kFlatGlyphs = 256;
    struct FlatGlyphs
    {
        bool valid = false;
        int size = 0;
        uint32_t style = 0;
        float scale = 0.0f;
        const CharacterInfo* entries[kFlatGlyphs] = {};
    };
    void LookupChanged()
    {
        m_FlatGlyphs.valid = false;
        m_LookupGeneration = NextLookupGeneration();
    }
    static uint64_t NextLookupGeneration();
    uint64_t m_LookupGeneration = NextLookupGeneration();

    const CharacterInfo* FindCharacter(uint32_t character, int size, uint32_t style, float scale, uint32_t* flags);
    // CacheFontForText's outcome when every character of the text is in the
    // atlas already (true: each touched); false leaves everything as it was.
    bool TouchCachedGlyphs(const uint16_t* text, int count, int size, float scale, uint32_t style,
                           const dynamic_array<TextFormatChange>* changes);
    bool PlaceInBlock(const uint8_t* pixels, int width, int height, int pitch, int cellWidth, int cellHeight,
                      const Rectf& vert, float advance, uint32_t character, bool flipped, int size, uint32_t style,
                      float scale);
    void WritePixels(const uint8_t* pixels, int x, int y, int width, int height, int pitch);

    FlatGlyphs m_FlatGlyphs;
};

// Rebuilds every text mesh after a font texture rebuild (flushes the text
// mesh cache first).
void ApplyToMeshes();

// The time manager's frame count, 0 without one.
int CurrentFrameCount();

// The smallest power of two at least n, in 32-bit arithmetic.
uint32_t NextPowerOfTwo32(uint32_t n);
} // namespace TextRenderingPrivate

// Stored as a "map" of pairs: a count, then each entry's two codes and value.
template<>
struct SerializeTraits<TextRenderingPrivate::KerningValues>
    : SerializeTraitsForMap<TextRenderingPrivate::KerningValues, TextRenderingPrivate::KerningEntry>
{
};
