/*
 * Loads a font's stored fields, builds a sorted glyph lookup from them and answers questions about
 * a character's presence, advance and rectangles. After Transfer has read the fields,
 * AwakeFromLoadImpl finishes the values that depend on the texture and calls CacheRects to fill
 * the lookup. The queries then meet in FindCharacter, which turns a request into a key and tries a
 * small direct table before the sorted one. That table points into the lookup, so LookupChanged
 * must accompany every change of the lookup, or stale pointers would be returned.
 */
#include "Runtime/TextRendering/FontImpl.h"

#include "Runtime/Core/UTF16String.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/TextRendering/DynamicFontFreeType.h"
#include "Runtime/TextRendering/Font.h"

#include <algorithm>

namespace TextRenderingPrivate
{
namespace
{
// Larger requests are looked up at this size: asking a dynamic font for 800 searches for 500.
constexpr int kMaxFontSize = 500;
} // namespace

uint64_t FontImpl::NextLookupGeneration()
{
    // Main thread only, as fonts are.
    static uint64_t s_Generations = 0;
    // The counter is shared by all fonts, so no two lookups ever get the same number; 0 is never
    // handed out.
    return ++s_Generations;
}

int CurrentFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

uint32_t NextPowerOfTwo32(uint32_t n)
{
    // Taking 1 off first keeps exact powers: 256 becomes 255, fills to 255 and returns 256, while
    // 300 becomes 299, fills to 511 and returns 512. An n of 0, or one above 2^31, wraps round to
    // 0.
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

template<class TransferFunction>
void FontImpl::CharacterInfo::Transfer(TransferFunction& transfer)
{
    // Size, style, scale and the last used frame are not part of the stored record; CacheRects
    // replaces a size of 0.
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // Version 1 records take their advance from the width of the glyph's rectangle.
        if (transfer.IsOldVersion(1))
            advance = vert.width;
    }
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
}

FontImpl::FontImpl(TextRendering::Font& owner)
    : m_Tracking(1.0f), m_CharacterSpacing(0), m_CharacterPadding(1), m_AsciiStartOffset(0),
      m_UseLegacyBoundsCalculation(false), m_ConvertCase(0), m_PixelScale(0.1f), m_CharacterRects(kMemFont),
      m_Font(&owner), m_FontData(kMemFont), m_FontNames(kMemFont), m_FallbackFonts(kMemFont), m_UsedRects(kMemFont),
      m_CurrentPosition{0, 0}, m_CurrentPositionAtEnd(false), m_TexWidth(256), m_TexHeight(256), m_PackBlockSize(1),
      m_PackBlockIndex(0), m_DefaultStyle(0), m_Ascent(0.0f), m_Descent(0.0f), m_FontRenderingMode(0),
      m_RebuildNesting(0), m_DynamicData(nullptr)
{
    m_FreePositions.insert(TexturePosition{0, 0});
    // Created for static fonts too, so GetDynamicData can dereference the pointer without a test.
    m_DynamicData = VORLA_NEW(DynamicFontData, kMemFont)();
}

FontImpl::~FontImpl()
{
    VORLA_DELETE(m_DynamicData, kMemFont);
}

void FontImpl::Reset()
{
    m_Tracking = 1.0f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

template<class TransferFunction>
void FontImpl::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_Tracking, "m_Tracking");
    transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
    // Has to be read before the glyph table, because the branch below tests the value just loaded.
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    // A dynamic font keeps no stored glyph table: it writes an empty one and
    // drops what it reads.
    if (m_ConvertCase == kDynamicFont)
    {
        dynamic_array<CharacterInfo> scratch(kMemTempAlloc);
        transfer.Transfer(scratch, "m_CharacterRects");
        if constexpr (TransferFunction::IsReading())
            m_CharacterRects.clear();
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
    transfer.Align();
    // Kerning holds character codes and floats, no object references, so a pass that only remaps
    // references has nothing to do here.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Transfer(m_KerningValues, "m_KerningValues", 1);
    transfer.Transfer(m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", 1);
    transfer.Align();
    transfer.Transfer(m_Ascent, "m_Ascent", 1);
    // Data of version 4 or older has its descent derived instead: an ascent of 14 and a line
    // spacing of 17 give -3, so a descent below the baseline is negative. The owner's line spacing
    // must therefore be loaded before this runs.
    bool readDescent = true;
    if constexpr (TransferFunction::IsSafeBinaryRead())
        readDescent = !transfer.IsVersionSmallerOrEqual(4);
    if (readDescent)
        transfer.Transfer(m_Descent, "m_Descent", 1);
    else
        m_Descent = m_Ascent - m_Font->GetLineSpacing();
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(m_FontNames, "m_FontNames", 1);
    transfer.Align();
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int32_t countX = 0, countY = 0;
                transfer.Transfer(countX, "m_FontCountX");
                transfer.Transfer(countY, "m_FontCountY");
                dynamic_array<std::pair<int32_t, float>> perCharacterKerning(kMemTempAlloc);
                transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
                // The negative sign marks a column count still waiting for the texture width;
                // AwakeFromLoadImpl turns it into a real scale.
                m_PixelScale = -float(countX);
                // Counts that cannot form a grid add no records.
                if (countX > 0 && countY > 0 && int64_t(countX) * countY <= (1 << 16))
                {
                    // Cells are numbered row by row from the top, while v grows upwards. With 16
                    // columns and 8 rows, record 18 is row 1, column 2: its u starts at 0.125, its
                    // top is 0.875 and its v starts at 0.75.
                    const float w = 1.0f / float(countX), h = 1.0f / float(countY);
                    for (int32_t i = 0; i < countX * countY; ++i)
                    {
                        const int16_t row = int16_t(i / countX);
                        const int16_t column = int16_t(i - row * countX);
                        CharacterInfo info;
                        info.index = uint32_t(i);
                        info.uv.x = float(column) * w;
                        const float top = 1.0f - float(row) * h;
                        info.uv.y = top - h;
                        // The width is the rounded right edge minus the left one, which can differ
                        // from w in the last bits; the height is formed from its edges in the same
                        // way.
                        info.uv.width = (w + info.uv.x) - info.uv.x;
                        info.uv.height = top - info.uv.y;
                        // One unit square for now, like the advance; both become pixels in
                        // AwakeFromLoadImpl.
                        info.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
                        info.advance = 1.0f;
                        for (const auto& pair : perCharacterKerning)
                        {
                            // Entries are keyed by character code: with a start offset of 32, the
                            // one for code 65 sets record 33. The loop does not stop at a match,
                            // so the last of several entries wins. The 64-bit subtraction cannot
                            // overflow.
                            if (int64_t(pair.first) - int64_t(m_AsciiStartOffset) == int64_t(i))
                                info.advance = pair.second;
                        }
                        m_CharacterRects.push_back(info);
                    }
                }
            }
        }
    }
    transfer.Transfer(m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", 1);
}

VORLA_INSTANTIATE_TRANSFER(FontImpl)
VORLA_INSTANTIATE_TRANSFER(FontImpl::CharacterInfo)

void FontImpl::AwakeFromLoadImpl(int mode)
{
    // Completes a grid font. With 16 columns in a texture 256 wide the scale is 16 / 256 = 0.0625,
    // so a cell becomes 16 by -16 pixels and an advance of 1 becomes 16. Without a usable texture
    // the scale is 1. The stored scale ends up positive, so a second awake does not scale again.
    if (m_PixelScale < 0.0f)
    {
        Texture* texture = m_Font->GetTexture();
        const float scale = texture != nullptr && texture->GetDataWidth() != 0
                                ? -m_PixelScale / float(texture->GetDataWidth())
                                : 1.0f;
        m_PixelScale = scale;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf(0.0f, 0.0f, 1.0f / scale, -1.0f / scale);
            info.advance /= scale;
        }
        m_Font->SetLineSpacing(m_Font->GetLineSpacing() / scale);
    }
    // Must follow the rescaling, as the lookup holds copies of the records.
    CacheRects();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            ErrorString("Font does not contain font names!");
            // Gives SetupDynamicFont at least one name to work with.
            m_FontNames.push_back(core::string("Arial", kMemFont));
        }
        SetupDynamicFont();
        ResetCachedTexture();
        // Mode 0 runs both this callback and the mesh rebuild below; with bit 0 set just the
        // callback runs, and with other bits alone just the rebuild.
        if (mode == 0 || (mode & 1) != 0)
            InvokeFontTextureRebuiltCallback();
    }
    if ((mode & 1) == 0)
        ApplyToMeshes();
}

// A static font has one size and no styles, so the request is bent to fit what is stored. Asking a
// font of size 14 for size 20 and style 1 changes them to 14 and 0 and sets both flag bits. Bits
// are only added, so a caller can gather them over a whole text.
void FontImpl::CheckFontWithCustomSizeStyleIsDynamic(int& size, uint32_t& style, uint32_t* flags) const
{
    if (IsDynamic())
        return;
    if (size != m_Font->GetFontSize())
    {
        size = m_Font->GetFontSize();
        if (flags != nullptr)
            *flags |= 1;
    }
    if (style != 0)
    {
        style = 0;
        if (flags != nullptr)
            *flags |= 2;
    }
}

const FontImpl::CharacterInfo* FontImpl::FindCharacter(uint32_t character, int size, uint32_t style, float scale,
                                                        uint32_t* flags)
{
    CharacterInfo key;
    key.index = GetGlyphNo(character);
    // Size 0 is replaced before the check below, so asking a static font of size 14 for 0 counts
    // as no mismatch and sets no flag.
    key.size = std::min(size != 0 ? size : m_Font->GetFontSize(), kMaxFontSize);
    key.style = style;
    CheckFontWithCustomSizeStyleIsDynamic(key.size, key.style, flags);
    key.scale = scale;
    const CharacterInfo** flat = nullptr;
    // Glyph numbers are unsigned: with a start offset of 32, code 10 wraps to 4294967274 and goes
    // straight to the sorted lookup.
    if (key.index < kFlatGlyphs)
    {
        FlatGlyphs& table = m_FlatGlyphs;
        if (!table.valid || table.size != key.size || table.style != key.style || !(table.scale == key.scale))
        {
            std::fill(std::begin(table.entries), std::end(table.entries), nullptr);
            // False only for a NaN scale, which equals nothing; the table then stays unused and is
            // emptied on each such call.
            table.valid = key.scale == key.scale;
            table.size = key.size;
            table.style = key.style;
            table.scale = key.scale;
        }
        flat = &table.entries[key.index];
        // Null means either not asked yet or not present, so an absent glyph is searched for again
        // each time.
        if (*flat != nullptr)
            return *flat;
    }
    CharacterLookup::iterator it = m_CharacterLookup.find(key);
    const CharacterInfo* found = it != m_CharacterLookup.end() ? &*it : nullptr;
    if (flat != nullptr && m_FlatGlyphs.valid)
        *flat = found;
    return found;
}

bool FontImpl::HasCharacterInTexture(uint32_t character, int size, uint32_t style, float scale, uint32_t* flags)
{
    const CharacterInfo* found = FindCharacter(character, size, style, scale, flags);
    if (found == nullptr)
        return false;
    // Writing through the const record is possible because the lookup's ordering does not compare
    // lastUsedFrame, so the sort order holds. The advance and render queries leave this mark
    // alone.
    const_cast<CharacterInfo*>(found)->lastUsedFrame = CurrentFrameCount();
    return true;
}

bool FontImpl::HasCharacter(uint32_t character, int size, uint32_t style)
{
    if (IsDynamic())
        return character >= 32;
    return HasCharacterInTexture(character, size, style, 1.0f, nullptr);
}

float FontImpl::GetCharacterAdvance(uint32_t character, int size, uint32_t style, float scale, uint32_t* flags)
{
    const CharacterInfo* found = FindCharacter(character, size, style, scale, flags);
    // A result of 0 covers both a missing glyph and one without an advance;
    // GetNumCharactersThatFitWithinWidth relies on this.
    return found != nullptr ? found->advance * m_Tracking : 0.0f;
}

void FontImpl::GetCharacterRenderInfo(uint32_t character, int size, uint32_t style, float scale, Rectf& vert,
                                      Rectf& uv, bool& flipped, uint32_t* flags)
{
    const CharacterInfo* found = FindCharacter(character, size, style, scale, flags);
    if (found == nullptr)
    {
        vert = Rectf();
        uv = Rectf();
        flipped = false;
        return;
    }
    vert = found->vert;
    uv = found->uv;
    flipped = found->flipped;
}

uint32_t FontImpl::GetNumCharactersThatFitWithinWidth(const UTF16String& text, float width, int size, uint32_t style)
{
    CacheFontForText(text.GetText(), text.GetLength(), 0, 1.0f, 0, nullptr);
    float sum = 0.0f;
    for (int32_t i = 0; i < text.GetLength(); ++i)
    {
        const float advance = GetCharacterAdvance(text[i], size, style, 1.0f, nullptr);
        // One such character voids the whole count, even when earlier ones fitted.
        if (advance == 0.0f)
            return 0xFFFFFFFFu;
        sum += advance;
        // An exact fit counts: three advances of 10 give 2 for a width of 25 and 3 for a width of
        // 30.
        if (sum > width)
            return uint32_t(i);
    }
    return uint32_t(text.GetLength());
}

void FontImpl::CacheRects()
{
    // Comes before the clear, which invalidates the records the direct table points to.
    LookupChanged();
    m_CharacterLookup.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // A record without a number takes its position in the table. This and the size are written
        // back to m_CharacterRects, so a later call finds them already set.
        if (info.index == 0xFFFFFFFFu)
            info.index = uint32_t(i);
        if (info.size == 0)
            info.size = m_Font->GetFontSize();
        m_CharacterLookup.insert_one(info);
    }
}
} // namespace TextRenderingPrivate
