#pragma once
// The rich-text font: face metrics, the glyph records of one atlas, kerning,
// local fallbacks and per-weight typefaces. ReadFontDefinition turns the
// stored lists into the character and kerning lookups and adds the
// white-space glyphs that atlases do not carry. Main thread.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/String.h"

#include <cstdint>

class Material;
class Texture;

namespace Scrivo
{
inline constexpr MemLabelId kMemRichText = kMemFont;

struct SCV_TextElement
{
    int32_t id = 0;
    float x = 0, y = 0, width = 0, height = 0;
    float xOffset = 0, yOffset = 0, xAdvance = 0, scale = 0;
};

struct SCV_Glyph : SCV_TextElement
{
};

struct FaceInfo
{
    core::string name;
    float pointSize = 0;
    float scale = 0;
    int32_t characterCount = 0;
    float lineHeight = 0, baseline = 0, ascender = 0, capHeight = 0, descender = 0;
    int32_t centerLine = 0;   // carried
    float firstScriptOffset = 0, secondScriptOffset = 0, subSize = 0, underlineOffset = 0;
    int32_t underlineThickness = 0;   // carried
    float strikethroughOffset = 0;
    int32_t strikethroughThickness = 0;   // carried
    float tabWidth = 0, padding = 0, atlasWidth = 0, atlasHeight = 0;
};

struct GlyphValueRecord
{
    float xPlacement = 0, yPlacement = 0, xAdvance = 0, yAdvance = 0;
    friend GlyphValueRecord operator+(const GlyphValueRecord& a, const GlyphValueRecord& b)
    {
        return {a.xPlacement + b.xPlacement, a.yPlacement + b.yPlacement, a.xAdvance + b.xAdvance, a.yAdvance + b.yAdvance};
    }
};

struct KerningPair
{
    uint32_t m_FirstGlyph = 0;
    GlyphValueRecord m_FirstGlyphAdjustments;
    uint32_t m_SecondGlyph = 0;
    GlyphValueRecord m_SecondGlyphAdjustments;
    float xOffset = 0;

    KerningPair() = default;
    KerningPair(uint32_t first, uint32_t second, float offset) : m_FirstGlyph(first), m_SecondGlyph(second), xOffset(offset) {}
    KerningPair(uint32_t first, GlyphValueRecord a, uint32_t second, GlyphValueRecord b)
        : m_FirstGlyph(first), m_FirstGlyphAdjustments(a), m_SecondGlyph(second), m_SecondGlyphAdjustments(b)
    {
    }
    void ConvertLegacyKerningData() { m_FirstGlyphAdjustments.xAdvance = xOffset; }
};

struct KerningPairKey
{
    uint32_t first, second;
    int32_t key;
    KerningPairKey(uint32_t a, uint32_t b) : first(a), second(b), key(static_cast<int32_t>(a + (b << 16))) {}
};

struct KerningTable
{
    dynamic_array<KerningPair> kerningPairs{kMemRichText};

    void AddKerningPair();
    // -1 when the pair exists, else 0.
    int32_t AddKerningPair(uint32_t first, uint32_t second, float offset);
    int32_t AddGlyphPairAdjustmentRecord(uint32_t first, GlyphValueRecord a, uint32_t second, GlyphValueRecord b);
    void RemoveKerningPair(uint32_t first, uint32_t second);
    void SortKerningPairs();
};

struct FontCreationSetting
{
    core::string sourceFontFileName;
    int32_t values[10] = {};
    bool includeFontFeatures = false;
};

class SCV_FontAsset;
struct SCV_FontWeights
{
    SCV_FontAsset* regularTypeface = nullptr;
    SCV_FontAsset* italicTypeface = nullptr;
};

// Base of the font and sprite assets: the name hashes ReadFontDefinition sets.
struct SCV_Asset
{
    SCV_Asset();
    virtual ~SCV_Asset() = default;
    int32_t GetInstanceID() const { return m_InstanceID; }
    // A record made for a loaded asset takes the asset's own instance ID.
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

    core::string name;
    int32_t hashCode = 0;
    Material* material = nullptr;
    int32_t materialHashCode = 0;

private:
    int32_t m_InstanceID;
};

class SCV_FontAsset : public SCV_Asset
{
public:
    SCV_FontAsset() = default;
    ~SCV_FontAsset() override;
    SCV_FontAsset(const SCV_FontAsset&) = delete;
    SCV_FontAsset& operator=(const SCV_FontAsset&) = delete;

    FaceInfo* fontInfo() const { return m_fontInfo; }
    KerningTable* kerningInfo() const { return m_kerningInfo; }
    // Null until the first ReadFontDefinition; built by this getter.
    const core::hash_map<int32_t, SCV_Glyph*>* characterDictionary();
    const core::hash_map<int32_t, KerningPair*>* kerningDictionary() const { return m_kerningDictionaryBuilt ? &m_kerningDictionary : nullptr; }
    // The dictionary's pair of the two codes, or null (also before the first
    // read). Most pairs of a text have none: a clear filter bit answers those
    // without touching the dictionary.
    const KerningPair* FindKerningPair(uint32_t first, uint32_t second) const
    {
        if (m_kerningFilter.empty())
            return nullptr;
        const int32_t key = KerningPairKey(first, second).key;
        const uint32_t bit = KerningFilterBit(key);
        if ((m_kerningFilter[bit >> 6] & (uint64_t(1) << (bit & 63))) == 0)
            return nullptr;
        const auto found = m_kerningDictionary.find(key);
        return found != m_kerningDictionary.end() ? found->second : nullptr;
    }
    const dynamic_array<SCV_Glyph*>& glyphInfoList() const { return m_glyphInfoList; }

    void ReadFontDefinition();
    void AddFaceInfo(const FaceInfo& info);
    void AddKerningInfo(const KerningTable& table);
    void AddGlyphInfo(const SCV_Glyph* glyphs, size_t count);
    void SortGlyphs();
    // The stored records as they are (a loaded asset's list).
    void SetGlyphInfoList(const SCV_Glyph* glyphs, size_t count);

    // Without searching: false until the dictionary was built.
    bool HasCharacter(int32_t code) const;
    bool HasCharacter(int32_t code, bool searchFallbacks);
    bool HasCharacters(const char16_t* text, size_t length) const;
    // Whether the definition was read (the presence queries answer false before).
    bool HasCharacterDictionary() const { return m_characterDictionaryBuilt; }
    // The dictionary's glyph, or null (also before the first read).
    SCV_Glyph* FindGlyph(int32_t code) const;

    int32_t fontAssetKind = 0;
    Texture* atlas = nullptr;
    dynamic_array<SCV_FontAsset*> fallbackFontAssets{kMemRichText};
    FontCreationSetting fontCreationSettings;
    SCV_FontWeights fontWeights[10];
    dynamic_array<int32_t> m_characterSet{kMemRichText};
    float normalStyle = 0;
    float normalSpacingOffset = 0;
    float boldStyle = 0.75f;
    float boldSpacing = 7;
    uint8_t italicStyle = 35;
    uint8_t tabSize = 10;
    uint8_t m_oldTabSize = 0;

private:
    bool HasCharacterInternal(int32_t code, dynamic_array<int32_t>& visited);
    uint32_t KerningFilterBit(int32_t key) const { return (uint32_t(key) * 0x9E3779B1u) >> m_kerningFilterShift; }
    void BuildKerningFilter();
    SCV_Glyph* NewGlyph(const SCV_Glyph& from);
    void ClearGlyphs();

    FaceInfo* m_fontInfo = nullptr;
    KerningTable* m_kerningInfo = nullptr;
    dynamic_array<SCV_Glyph*> m_glyphInfoList{kMemRichText};
    // White-space glyphs ReadFontDefinition adds; owned beside the list.
    dynamic_array<SCV_Glyph*> m_addedGlyphs{kMemRichText};
    core::hash_map<int32_t, SCV_Glyph*> m_characterDictionary{kMemRichText};
    core::hash_map<int32_t, KerningPair*> m_kerningDictionary{kMemRichText};
    bool m_characterDictionaryBuilt = false;
    // The dictionary's answers for the codes below kFlatGlyphs, filled once a
    // read has finished it; the dictionary answers while it is being built.
    static constexpr uint32_t kFlatGlyphs = 256;
    SCV_Glyph* m_flatGlyphs[kFlatGlyphs] = {};
    bool m_flatGlyphsFilled = false;
    bool m_kerningDictionaryBuilt = false;
    // One bit per hash of the dictionary's keys, built with it; empty while
    // the dictionary is unbuilt or holds nothing.
    dynamic_array<uint64_t> m_kerningFilter{kMemRichText};
    uint32_t m_kerningFilterShift = 32;
};

// The material's gradient scale when it has the property (font padding).
bool MaterialGradientScale(Material* material, float& gradientScale);
} // namespace Scrivo
