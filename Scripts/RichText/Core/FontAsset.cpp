/*
 * Builds and owns the data behind a rich-text font and answers which glyph or kerning pair belongs
 * to a code. Setters store copies of face, glyph and kerning records and drop the lookups that
 * pointed into the old ones; ReadFontDefinition then rebuilds the lookups, adds missing
 * white-space glyphs and fills in face metrics left at zero. It needs face info, so AddFaceInfo
 * comes before the first read. Character searches go from the font to its fallbacks and then to
 * the fonts named in the shared settings, whose instance and line-breaking tables are also kept
 * here.
 */
#include "Scripts/RichText/Core/FontAsset.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Runtime/Utilities/UTF8.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Core/TextUtilities.h"

#include <algorithm>
#include <string>

namespace Scrivo
{
namespace
{
// Rich-text assets that are not engine objects take IDs from their own
// negative range, as script-made objects do.
int32_t s_NextAssetID = -1;

std::u16string Utf16(const core::string& s)
{
    // A UTF-8 byte never yields more than one UTF-16 unit, so the byte count is enough room; the
    // resize below trims it. A failed conversion gives an empty string.
    std::u16string out(s.size(), u'\0');
    int count = 0;
    if (!ConvertUTF8toUTF16(s.c_str(), static_cast<int>(s.size()), reinterpret_cast<UTF16*>(out.data()), count))
        return {};
    out.resize(static_cast<size_t>(count));
    return out;
}
} // namespace

// Counts down from -1, so assets get distinct IDs; the fallback search relies on that to tell
// which fonts it has visited.
SCV_Asset::SCV_Asset() : m_InstanceID(s_NextAssetID--)
{
}

// --- Kerning table ---------------------------------------------------------

void KerningTable::AddKerningPair()
{
    // back() needs an element, so an empty table starts with a default pair instead of a copy.
    if (kerningPairs.empty())
    {
        kerningPairs.push_back(KerningPair());
        return;
    }
    const KerningPair& last = kerningPairs.back();
    // Only the two glyphs and xOffset are carried over; the adjustment records start at zero. No
    // check for an existing pair is made here.
    kerningPairs.push_back(KerningPair(last.m_FirstGlyph, last.m_SecondGlyph, last.xOffset));
}

int32_t KerningTable::AddKerningPair(uint32_t first, uint32_t second, float offset)
{
    for (const KerningPair& pair : kerningPairs)
        if (pair.m_FirstGlyph == first && pair.m_SecondGlyph == second)
            return -1;
    // The offset stays in xOffset until ReadFontDefinition copies it into the first glyph's
    // xAdvance.
    kerningPairs.push_back(KerningPair(first, second, offset));
    return 0;
}

int32_t KerningTable::AddGlyphPairAdjustmentRecord(uint32_t first, GlyphValueRecord a, uint32_t second, GlyphValueRecord b)
{
    for (const KerningPair& pair : kerningPairs)
        if (pair.m_FirstGlyph == first && pair.m_SecondGlyph == second)
            return -1;
    // xOffset stays 0 here, which keeps ReadFontDefinition from overwriting the given adjustments.
    kerningPairs.push_back(KerningPair(first, a, second, b));
    return 0;
}

void KerningTable::RemoveKerningPair(uint32_t first, uint32_t second)
{
    for (size_t i = 0; i < kerningPairs.size(); ++i)
        if (kerningPairs[i].m_FirstGlyph == first && kerningPairs[i].m_SecondGlyph == second)
        {
            kerningPairs.erase(kerningPairs.begin() + i);
            return;
        }
}

void KerningTable::SortKerningPairs()
{
    // Orders by first glyph, then second: (65, 86), (65, 87), (66, 10).
    std::stable_sort(kerningPairs.begin(), kerningPairs.end(), [](const KerningPair& a, const KerningPair& b) {
        return a.m_FirstGlyph != b.m_FirstGlyph ? a.m_FirstGlyph < b.m_FirstGlyph : a.m_SecondGlyph < b.m_SecondGlyph;
    });
}

// --- Font asset ------------------------------------------------------------

SCV_FontAsset::~SCV_FontAsset()
{
    ClearGlyphs();
    // Added white-space glyphs are not in m_glyphInfoList, so ClearGlyphs does not free them. The
    // dictionaries own nothing.
    for (SCV_Glyph*& glyph : m_addedGlyphs)
        VORLA_DELETE(glyph, kMemRichText);
    if (m_fontInfo != nullptr)
        VORLA_DELETE(m_fontInfo, kMemRichText);
    if (m_kerningInfo != nullptr)
        VORLA_DELETE(m_kerningInfo, kMemRichText);
}

SCV_Glyph* SCV_FontAsset::NewGlyph(const SCV_Glyph& from)
{
    SCV_Glyph* glyph = VORLA_NEW(SCV_Glyph, kMemRichText)(from);
    // This list is the owner: the next ReadFontDefinition or the destructor frees the glyph,
    // however many codes the dictionary maps to it.
    m_addedGlyphs.push_back(glyph);
    return glyph;
}

// Glyphs added by ReadFontDefinition stay allocated here but can no longer be found, as both
// lookups are switched off.
void SCV_FontAsset::ClearGlyphs()
{
    // The lookups point into the records: they go with them until the next read.
    m_flatGlyphsFilled = false;
    m_characterDictionary.clear();
    m_characterDictionaryBuilt = false;
    for (SCV_Glyph*& glyph : m_glyphInfoList)
        VORLA_DELETE(glyph, kMemRichText);
    m_glyphInfoList.clear();
}

void SCV_FontAsset::AddFaceInfo(const FaceInfo& info)
{
    // Later calls copy into the same object, so a pointer taken from fontInfo() stays valid.
    if (m_fontInfo == nullptr)
        m_fontInfo = VORLA_NEW(FaceInfo, kMemRichText)();
    *m_fontInfo = info;
}

void SCV_FontAsset::AddKerningInfo(const KerningTable& table)
{
    if (m_kerningInfo == nullptr)
        m_kerningInfo = VORLA_NEW(KerningTable, kMemRichText)();
    // The dictionary points into the pairs about to be replaced, so it is emptied first. With the
    // filter empty too, FindKerningPair returns null until ReadFontDefinition runs again;
    // characterDictionary() does not start that read while the characters are still built.
    m_kerningDictionary.clear();
    m_kerningDictionaryBuilt = false;
    m_kerningFilter.clear();
    m_kerningInfo->kerningPairs = table.kerningPairs;
}

void SCV_FontAsset::AddGlyphInfo(const SCV_Glyph* glyphs, size_t count)
{
    // The old records are freed before the new ones are copied, so glyphs must not point into this
    // font's own list.
    ClearGlyphs();
    m_characterSet.clear();
    for (size_t i = 0; i < count; ++i)
    {
        SCV_Glyph* glyph = VORLA_NEW(SCV_Glyph, kMemRichText)(glyphs[i]);
        glyph->scale = 1;
        m_glyphInfoList.push_back(glyph);
        m_characterSet.push_back(glyphs[i].id);
    }
    // The count is stored only if face info exists, and a later AddFaceInfo overwrites it.
    if (m_fontInfo != nullptr)
        m_fontInfo->characterCount = static_cast<int32_t>(count);
    SortGlyphs();
}

// Unlike AddGlyphInfo, this leaves scale, order, m_characterSet and characterCount alone.
void SCV_FontAsset::SetGlyphInfoList(const SCV_Glyph* glyphs, size_t count)
{
    ClearGlyphs();
    for (size_t i = 0; i < count; ++i)
        m_glyphInfoList.push_back(VORLA_NEW(SCV_Glyph, kMemRichText)(glyphs[i]));
}

void SCV_FontAsset::SortGlyphs()
{
    // Stable, so records sharing a code keep their given order and the dictionary still takes the
    // first of them.
    std::stable_sort(m_glyphInfoList.begin(), m_glyphInfoList.end(), [](const SCV_Glyph* a, const SCV_Glyph* b) { return a->id < b->id; });
}

const core::hash_map<int32_t, SCV_Glyph*>* SCV_FontAsset::characterDictionary()
{
    if (!m_characterDictionaryBuilt)
        ReadFontDefinition();
    // Still null when there is no face info, because the read then returns without building
    // anything.
    return m_characterDictionaryBuilt ? &m_characterDictionary : nullptr;
}

SCV_Glyph* SCV_FontAsset::FindGlyph(int32_t code) const
{
    // The cast turns a negative code into a large number, so it fails the range test instead of
    // indexing before the array.
    if (m_flatGlyphsFilled && static_cast<uint32_t>(code) < kFlatGlyphs)
        return m_flatGlyphs[code];
    if (!m_characterDictionaryBuilt)
        return nullptr;
    auto it = m_characterDictionary.find(code);
    return it != m_characterDictionary.end() ? it->second : nullptr;
}

void SCV_FontAsset::ReadFontDefinition()
{
    if (m_fontInfo == nullptr)
        return;
    FaceInfo& face = *m_fontInfo;
    for (SCV_Glyph*& glyph : m_addedGlyphs)
        VORLA_DELETE(glyph, kMemRichText);
    m_addedGlyphs.clear();
    m_flatGlyphsFilled = false;
    m_characterDictionary.clear();
    // Set before the dictionary is complete because FindGlyph, used throughout the steps below,
    // answers null while this is false.
    m_characterDictionaryBuilt = true;
    for (SCV_Glyph* glyph : m_glyphInfoList)
    {
        m_characterDictionary.insert(glyph->id, glyph);   // the first of a code wins
        if (glyph->scale == 0)
            glyph->scale = 1;
    }

    // The space comes first: the other white-space glyphs below take their measures from it. A
    // stored space is changed in place. With ascender 80 and descender -20 its height is 100.
    SCV_Glyph* space = FindGlyph(32);
    if (space != nullptr)
    {
        space->width = space->xAdvance;
        space->height = face.ascender - face.descender;
        space->yOffset = face.ascender;
        space->scale = 1;
    }
    else
    {
        SCV_Glyph made;
        made.id = 32;
        // With ascender 80 and point size 90, the made space is 16 wide and advances 22.5.
        made.width = face.ascender / 5;
        made.height = face.ascender - face.descender;
        made.yOffset = face.ascender;
        made.xAdvance = face.pointSize * 0.25f;
        made.scale = 1;
        space = NewGlyph(made);
        m_characterDictionary.insert(32, space);
    }
    if (FindGlyph(160) == nullptr)
        m_characterDictionary.insert(160, NewGlyph(*space));   // keeps id 32
    // Zero-width space and word joiner: the height of a space, but no width and no advance.
    for (int32_t zeroWidth : {8203, 8288})
        if (FindGlyph(zeroWidth) == nullptr)
        {
            SCV_Glyph made = *space;
            made.width = 0;
            made.xAdvance = 0;
            m_characterDictionary.insert(zeroWidth, NewGlyph(made));
        }
    if (FindGlyph(10) == nullptr)
    {
        SCV_Glyph made;
        made.id = 10;
        made.width = 10;
        made.height = space->height;
        made.yOffset = space->yOffset;
        made.scale = 1;
        SCV_Glyph* lineFeed = NewGlyph(made);
        m_characterDictionary.insert(10, lineFeed);
        // Carriage return shares the line feed's record and is added only when the line feed had
        // to be made.
        if (FindGlyph(13) == nullptr)
            m_characterDictionary.insert(13, lineFeed);
    }
    SCV_Glyph* tab = FindGlyph(9);
    if (tab == nullptr)
    {
        SCV_Glyph made;
        made.id = 9;
        made.x = space->x;
        made.y = space->y;
        made.height = space->height;
        made.xOffset = space->xOffset;
        made.yOffset = space->yOffset;
        // The width of tabSize spaces without the gap after the last. For a space 16 wide
        // advancing 22.5 and tabSize 10: 160 + 6.5 * 9 = 218.5, against an advance of 225.
        made.width = space->width * tabSize + (space->xAdvance - space->width) * static_cast<float>(tabSize - 1);
        made.xAdvance = space->xAdvance * tabSize;
        made.scale = 1;
        tab = NewGlyph(made);
        m_characterDictionary.insert(9, tab);
    }
    face.tabWidth = tab->xAdvance;
    // Runs after the last insertion, since a code added later would be missing from the flat
    // table. The flag is still false here, so FindGlyph reads the dictionary.
    for (uint32_t code = 0; code < kFlatGlyphs; ++code)
        m_flatGlyphs[code] = FindGlyph(int32_t(code));
    m_flatGlyphsFilled = true;
    // Only metrics that are 0 are derived, so supplied values survive. Cap height, taken from the
    // letter H, must precede the strikethrough offset: 70 gives 70 / 2.5 = 28.
    if (face.capHeight == 0)
        if (SCV_Glyph* h = FindGlyph(72))
            face.capHeight = h->yOffset;
    if (face.scale == 0)
        face.scale = 1;
    if (face.strikethroughOffset == 0)
        face.strikethroughOffset = face.capHeight / 2.5f;
    float gradientScale = 0;
    // A gradient scale of 10 gives padding 9; without a material or the property, padding stays 0.
    if (face.padding == 0 && MaterialGradientScale(material, gradientScale))
        face.padding = gradientScale - 1;

    m_kerningDictionary.clear();
    m_kerningDictionaryBuilt = true;
    if (m_kerningInfo != nullptr)
    {
        const SCV_Settings* settings = SCV_Settings::instance();
        for (KerningPair& pair : m_kerningInfo->kerningPairs)
        {
            // xOffset is not reset, so each read copies it again and replaces any xAdvance set on
            // the first glyph since.
            if (pair.xOffset != 0)
                pair.ConvertLegacyKerningData();
            const KerningPairKey key(pair.m_FirstGlyph, pair.m_SecondGlyph);
            // The insertion runs even when warnings are disabled. The first pair of a key wins.
            // Entries are addresses inside kerningPairs, so adding, removing or sorting pairs
            // calls for another read before the next lookup.
            if (!m_kerningDictionary.insert(key.key, &pair).second && (settings == nullptr || !settings->warningsDisabled))
            {
                const core::string message = core::string(kDuplicateKerningWarning[0]) + std::to_string(key.first).c_str() +
                                             kDuplicateKerningWarning[1] + std::to_string(key.second).c_str() + kDuplicateKerningWarning[2];
                VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogWarning, message.c_str());
            }
        }
    }
    // Needs the finished dictionary: a pair missing from the filter would never be found.
    BuildKerningFilter();

    hashCode = GetSimpleHashCode(Utf16(name));
    if (material != nullptr)
        materialHashCode = GetSimpleHashCode(Utf16(core::string(material->GetName())));
}

void SCV_FontAsset::BuildKerningFilter()
{
    m_kerningFilter.clear();
    m_kerningFilterShift = 32;
    if (m_kerningDictionary.empty())
        return;
    // About sixteen bits a pair: one miss in sixteen still reads the dictionary.
    uint32_t log2Bits = 6;
    // 100 pairs ask for 1600 bits, so log2Bits stops at 11: 2048 bits in 32 words, with a shift of
    // 21. The smallest filter is one 64-bit word; the cap of 24 bounds memory for huge tables.
    while (log2Bits < 24 && (size_t(1) << log2Bits) < m_kerningDictionary.size() * 16)
        ++log2Bits;
    // KerningFilterBit uses this shift, so it must be set before the loop and always match the
    // array's size; otherwise the bit index could pass the end.
    m_kerningFilterShift = 32 - log2Bits;
    m_kerningFilter.resize_initialized(size_t(1) << (log2Bits - 6), 0);
    for (const auto& entry : m_kerningDictionary)
    {
        const uint32_t bit = KerningFilterBit(entry.first);
        m_kerningFilter[bit >> 6] |= uint64_t(1) << (bit & 63);
    }
}

// Looks in this font alone and never starts a read, unlike the overload with searchFallbacks.
bool SCV_FontAsset::HasCharacter(int32_t code) const
{
    return m_characterDictionaryBuilt && m_characterDictionary.count(code) != 0;
}

bool SCV_FontAsset::HasCharacters(const char16_t* text, size_t length) const
{
    if (!m_characterDictionaryBuilt)
        return false;
    // Empty text gives true once the dictionary is built.
    for (size_t i = 0; i < length; ++i)
        if (m_characterDictionary.count(text[i]) == 0)
            return false;
    return true;
}

bool SCV_FontAsset::HasCharacterInternal(int32_t code, dynamic_array<int32_t>& visited)
{
    if (!m_characterDictionaryBuilt)
        ReadFontDefinition();
    // A font that cannot be read ends its branch here; its own fallbacks are not tried.
    if (!m_characterDictionaryBuilt)
        return false;
    if (m_characterDictionary.count(code) != 0)
        return true;
    for (SCV_FontAsset* fallback : fallbackFontAssets)
    {
        // A null entry ends the list, so fallbacks after it are not searched.
        if (fallback == nullptr)
            break;
        // A cycle of fallbacks would otherwise recurse without end.
        if (std::find(visited.begin(), visited.end(), fallback->GetInstanceID()) != visited.end())
            continue;
        // Recorded before descending, in a list shared by the whole search. If A falls back to B
        // and B to A, B finds A's ID and skips it.
        visited.push_back(fallback->GetInstanceID());
        if (fallback->HasCharacterInternal(code, visited))
            return true;
    }
    return false;
}

// Searches depth first and stops at the first hit: this font, its fallbacks, the settings'
// fallback fonts, then the default font.
bool SCV_FontAsset::HasCharacter(int32_t code, bool searchFallbacks)
{
    if (!m_characterDictionaryBuilt)
        ReadFontDefinition();
    if (!m_characterDictionaryBuilt)
        return false;
    if (m_characterDictionary.count(code) != 0)
        return true;
    if (!searchFallbacks)
        return false;
    dynamic_array<int32_t> visited(kMemTempAlloc);
    visited.push_back(GetInstanceID());
    for (SCV_FontAsset* fallback : fallbackFontAssets)
    {
        if (fallback == nullptr)
            break;
        if (std::find(visited.begin(), visited.end(), fallback->GetInstanceID()) != visited.end())
            continue;
        visited.push_back(fallback->GetInstanceID());
        if (fallback->HasCharacterInternal(code, visited))
            return true;
    }
    const SCV_Settings* settings = SCV_Settings::instance();
    if (settings == nullptr)
        return false;
    // visited carries over, so fallbacks searched above are not entered again. The fonts listed
    // here are entered without a check, but the recursion still ends because it records each
    // fallback it enters.
    if (settings->fallbackFontAssets != nullptr)
        for (SCV_FontAsset* global : *settings->fallbackFontAssets)
        {
            if (global == nullptr)
                break;
            if (global->HasCharacterInternal(code, visited))
                return true;
        }
    if (settings->defaultFontAsset != nullptr && settings->defaultFontAsset->HasCharacterInternal(code, visited))
        return true;
    return false;
}

bool MaterialGradientScale(Material* material, float& gradientScale)
{
    if (material == nullptr)
        return false;
    const Lumaq::FastPropertyName property(UI::kGradientScale);
    // On false the output is left untouched, so the caller's starting value stands.
    if (!material->HasProperty(property))
        return false;
    gradientScale = material->GetFloat(property);
    return true;
}

SCV_Settings* s_Settings = nullptr;

SCV_Settings* SCV_Settings::instance()
{
    return s_Settings;
}

void SCV_Settings::SetInstance(SCV_Settings* settings)
{
    // Stores the pointer without freeing the previous one. Until this is called instance() is
    // null, which callers must test for.
    s_Settings = settings;
}

const LineBreakingTable& SCV_Settings::linebreakingRules()
{
    if (m_linebreakingBuilt)
        return m_linebreakingRules;
    // The tables are filled once, on the first call; later changes to the character lists do not
    // reach them.
    m_linebreakingBuilt = true;
    for (char16_t unit : leadingCharacters)
        m_linebreakingRules.leadingCharacters.insert(unit, unit);
    for (char16_t unit : followingCharacters)
        m_linebreakingRules.followingCharacters.insert(unit, unit);
    return m_linebreakingRules;
}
} // namespace Scrivo
