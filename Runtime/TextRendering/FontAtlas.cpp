// The dynamic glyph atlas of a font: one Alpha8 texture divided into square
// blocks filled with glyph cells, grown, emptied and refilled when full.
#include "Runtime/TextRendering/FontImpl.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/TextRendering/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TextRenderingPrivate
{
namespace
{
constexpr int kMaxFontSize = 500;
constexpr uint32_t kMaxAtlasSize = 4096;
constexpr size_t kStackBufferLimit = 2000;

bool UpdatesThroughImage()
{
    return GetGraphicsCaps().updateTexturesThroughImage;
}

uint32_t AtlasLimit()
{
    const int deviceLimit = GetGraphicsCaps().maxTextureSize;
    return deviceLimit > 0 ? std::min(uint32_t(deviceLimit), kMaxAtlasSize) : kMaxAtlasSize;
}

Texture2D* FontTexture2D(const TextRendering::Font& font)
{
    Texture* texture = font.GetTexture();
    return texture != nullptr && texture->Is<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
}

// A scratch buffer on the stack below the limit, else under the temporary label.
class ScratchPixels
{
public:
    explicit ScratchPixels(size_t size)
        : m_Heap(size >= kStackBufferLimit ? static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, size)) : nullptr)
    {
    }
    ~ScratchPixels() { VORLA_FREE(kMemTempAlloc, m_Heap); }
    ScratchPixels(const ScratchPixels&) = delete;
    ScratchPixels& operator=(const ScratchPixels&) = delete;
    uint8_t* Get() { return m_Heap != nullptr ? m_Heap : m_Stack; }

private:
    uint8_t m_Stack[kStackBufferLimit];
    uint8_t* m_Heap;
};
} // namespace

void FontImpl::WritePixels(const uint8_t* pixels, int x, int y, int width, int height, int pitch)
{
    Texture2D* texture = FontTexture2D(*m_Font);
    if (texture == nullptr || width <= 0 || height <= 0)
        return;
    if (UpdatesThroughImage())
    {
        ImageReference image;
        if (!texture->GetWriteImageReference(&image, 0, 0))
            return;
        ImageReference target = image.ClipImage(x, y, width, height);
        ImageReference source(width, height, pitch, kTexFormatAlpha8, const_cast<uint8_t*>(pixels));
        target.BlitImage(source, ImageReference::BLIT_COPY);
        return;
    }
    GfxDevice* device = GetUncheckedGfxDevice();
    if (device == nullptr)
        return;
    // The device takes tightly packed rows.
    const uint8_t* upload = pixels;
    ScratchPixels tight(pitch == width ? 0 : size_t(width) * size_t(height));
    if (pitch != width)
    {
        for (int row = 0; row < height; ++row)
            std::memcpy(tight.Get() + size_t(row) * width, pixels + size_t(row) * pitch, size_t(width));
        upload = tight.Get();
    }
    device->UploadTextureSubData2D(texture->GetTextureID(), upload, width * height, 0, x, y, width, height,
                                   GetGraphicsFormat(kTexFormatAlpha8, kTexColorSpaceLinear));
}

bool FontImpl::ResetCachedTexture()
{
    if (!IsDynamic())
        return true;
    const uint32_t limit = AtlasLimit();
    if (m_TexWidth > limit || m_TexHeight > limit)
    {
        ErrorStringObject(Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a "
                                 "single texture (max size %i). Try using less text or a smaller font size.",
                                 m_Font->GetName(), int(limit)).c_str(),
                          m_Font->GetInstanceID());
        m_TexWidth = limit;
        m_TexHeight = limit;
        return false;
    }
    m_CharacterRects.clear();
    LookupChanged();
    m_CharacterLookup.clear();
    Texture2D* texture = FontTexture2D(*m_Font);
    if (texture == nullptr)
        return false;
    // Glyphs are drawn texel for texel: anisotropic taps, which a quality
    // level may force on every texture of level 1 or more, only blur them.
    texture->SetAnisoLevel(0);
    const bool throughImage = UpdatesThroughImage();
    if (throughImage)
        texture->SetIsReadable(true);
    else
        texture->SetIsUnreloadable(true);

    GfxDevice* device = GetUncheckedGfxDevice();
    const int renderer = device != nullptr ? int(device->GetRenderer()) : -1;
    const bool alwaysRecreate = renderer == 8 || renderer == 11 || renderer == 16 || renderer == 17;
    if (alwaysRecreate || uint32_t(texture->GetDataWidth()) != m_TexWidth ||
        uint32_t(texture->GetDataHeight()) != m_TexHeight || !texture->IsUploaded())
    {
        if (!texture->InitTexture(int(m_TexWidth), int(m_TexHeight), kTexFormatAlpha8, Texture2D::kNoMipmap, 1, -1, 0,
                                  kTexDim2D))
            return false;
        texture->UpdateImageData();
    }

    const size_t bytes = size_t(m_TexWidth) * size_t(m_TexHeight);
    ScratchPixels zeros(bytes);
    std::memset(zeros.Get(), 0, bytes);
    WritePixels(zeros.Get(), 0, 0, int(m_TexWidth), int(m_TexHeight), int(m_TexWidth));
    if (throughImage)
        texture->UpdateImageData();

    ResetPackingData();
    m_PackBlockIndex = 0;
    m_PackBlockSize = std::min(m_TexWidth, std::max(m_PackBlockSize, NextPowerOfTwo32(uint32_t(m_Font->GetFontSize()) * 8u)));
    return true;
}

void FontImpl::ResetPackingData()
{
    m_FreePositions.clear();
    m_FreePositions.insert(TexturePosition{0, 0});
    m_UsedRects.clear();
    m_CurrentPosition = TexturePosition{0, 0};
    m_CurrentPositionAtEnd = false;
}

bool FontImpl::IsRectFree(const IntRect& r) const
{
    const int64_t block = int64_t(m_PackBlockSize);
    if (r.x < 0 || r.y < 0 || int64_t(r.x) + r.width > block || int64_t(r.y) + r.height > block)
        return false;
    for (const IntRect& u : m_UsedRects)
    {
        if (r.x < u.x + u.width && r.y < u.y + u.height && u.x < r.x + r.width && u.y < r.y + r.height)
            return false;
    }
    return true;
}

void FontImpl::GrowTexture(int pixelSize)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    m_PackBlockSize = std::min(m_TexWidth, std::max(m_PackBlockSize, NextPowerOfTwo32(uint32_t(pixelSize) * 4u)));
}

void FontImpl::AddCharacterInfoEntry(const Rectf& uv, const Rectf& vert, float advance, uint32_t character,
                                     bool flipped, int size, uint32_t style, float scale)
{
    CharacterInfo info;
    info.index = character - uint32_t(m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.size = size != 0 ? size : m_Font->GetFontSize();
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrameCount();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    LookupChanged();
    m_CharacterLookup.insert_one(info);
}

bool FontImpl::PlaceInBlock(const uint8_t* pixels, int width, int height, int pitch, int cellWidth, int cellHeight,
                            const Rectf& vert, float advance, uint32_t character, bool flipped, int size,
                            uint32_t style, float scale)
{
    for (;;)
    {
        const bool fromFirst = m_CurrentPositionAtEnd ? m_FreePositions.empty()
                                                      : m_FreePositions.lower_bound(m_CurrentPosition) == m_FreePositions.begin();
        FreePositions::iterator it = m_CurrentPositionAtEnd ? m_FreePositions.end() : m_FreePositions.lower_bound(m_CurrentPosition);
        for (; it != m_FreePositions.end(); ++it)
        {
            IntRect rect{it->x, it->y, cellWidth, cellHeight};
            if (!IsRectFree(rect))
                continue;
            for (IntRect moved{rect.x - 1, rect.y, rect.width, rect.height}; IsRectFree(moved); --moved.x)
                rect = moved;
            for (IntRect moved{rect.x, rect.y - 1, rect.width, rect.height}; IsRectFree(moved); --moved.y)
                rect = moved;
            m_UsedRects.push_back(rect);
            FreePositions::iterator next = m_FreePositions.erase(it);
            m_CurrentPositionAtEnd = next == m_FreePositions.end();
            if (!m_CurrentPositionAtEnd)
                m_CurrentPosition = *next;
            if (int64_t(rect.x) + cellWidth < int64_t(m_PackBlockSize))
                m_FreePositions.insert(TexturePosition{rect.x + cellWidth, rect.y});
            if (int64_t(rect.y) + cellHeight < int64_t(m_PackBlockSize))
                m_FreePositions.insert(TexturePosition{rect.x, rect.y + cellHeight});

            const uint64_t origin = uint64_t(m_PackBlockSize) * m_PackBlockIndex;
            const int x = rect.x + int(origin % m_TexWidth);
            const int y = rect.y + int(uint64_t(m_PackBlockSize) * (origin / m_TexWidth));
            if (pixels != nullptr)
                WritePixels(pixels, x + m_CharacterPadding, y + m_CharacterPadding, width, height, pitch);
            const float padding2 = float(2 * m_CharacterPadding);
            const Rectf uv(float(x) / float(m_TexWidth), (float(height) + float(y) + padding2) / float(m_TexHeight),
                           (float(width) + padding2) / float(m_TexWidth), -((float(height) + padding2) / float(m_TexHeight)));
            AddCharacterInfoEntry(uv, vert, advance, character, flipped, size, style, scale);
            return true;
        }
        if (!fromFirst)
        {
            m_CurrentPosition = m_FreePositions.empty() ? TexturePosition{0, 0} : *m_FreePositions.begin();
            m_CurrentPositionAtEnd = m_FreePositions.empty();
            continue;
        }
        const uint32_t next = m_PackBlockIndex + 1;
        const uint32_t blocks = m_PackBlockSize != 0 ? (m_TexWidth / m_PackBlockSize) * (m_TexHeight / m_PackBlockSize) : 0;
        if (next >= blocks)
            return false;
        m_PackBlockIndex = next;
        ResetPackingData();
    }
}

bool FontImpl::AddCharacterToTexture(uint32_t character, int size, float scale, uint32_t style)
{
    unsigned width = 0, height = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0.0f;
    const uint8_t* source = GetCharacterBitmap(width, height, pitch, vert, advance, character, size, scale,
                                               style | m_DefaultStyle);
    const uint8_t* pixels = source;
    bool flipped = false;
    // Cells are never wider than tall: a wide glyph is stored transposed.
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    if (source != nullptr && width > height)
    {
        copy.resize_uninitialized(size_t(width) * height);
        for (unsigned r = 0; r < height; ++r)
        {
            for (unsigned c = 0; c < width; ++c)
                copy[size_t(width - 1 - c) * height + (height - 1 - r)] = source[ptrdiff_t(r) * pitch + c];
        }
        std::swap(width, height);
        pitch = int(width);
        flipped = true;
        pixels = copy.data();
    }
    else if (source != nullptr && pitch > int(width))
    {
        copy.resize_uninitialized(size_t(width) * height);
        for (unsigned r = 0; r < height; ++r)
            std::memcpy(copy.data() + size_t(r) * width, source + ptrdiff_t(r) * pitch, width);
        pitch = int(width);
        pixels = copy.data();
    }
    else if (width > height)
    {
        std::swap(width, height);
        flipped = true;
    }

    const float p = float(m_CharacterPadding) / scale;
    vert.x -= p;
    vert.y += p;
    vert.width += 2.0f * p;
    vert.height -= 2.0f * p;
    const int cellWidth = m_CharacterSpacing + int(width) + 2 * m_CharacterPadding;
    const int cellHeight = int(height) + m_CharacterSpacing + 2 * m_CharacterPadding;
    return PlaceInBlock(pixels, int(width), int(height), pitch, cellWidth, cellHeight, vert, advance, character,
                        flipped, size, style, scale);
}

bool FontImpl::TouchCachedGlyphs(const uint16_t* text, int count, int size, float scale, uint32_t style,
                                 const dynamic_array<TextFormatChange>* changes)
{
    // The characters as the full pass below keys them; each must be found
    // before any is touched, as that pass may stop before touching the rest.
    constexpr size_t kMostTouched = 256;
    const CharacterInfo* found[kMostTouched];
    size_t foundCount = 0;
    if (!(scale == scale))
        return false;
    FormatStack stack(ColorRGBA32(255, 255, 255, 255), size, int(style));
    const int fontSize = m_Font->GetFontSize();
    // The key changes only where a format does.
    uint64_t seen[4] = {};
    int keySize = 0;
    uint32_t keyStyle = 0;
    auto takeKey = [&] {
        const TextFormat& top = stack.Top();
        const int topSize = std::min(top.size != 0 ? top.size : fontSize, kMaxFontSize);
        if (topSize != keySize || uint32_t(top.style) != keyStyle)
        {
            std::fill(std::begin(seen), std::end(seen), 0);
            keySize = topSize;
            keyStyle = uint32_t(top.style);
        }
    };
    takeKey();
    const size_t changeCount = changes != nullptr ? changes->size() : 0;
    size_t k = 0;
    for (int i = 0; i < count; ++i)
    {
        while (k < changeCount && (*changes)[k].startPosition <= i)
        {
            stack.PushFormat((*changes)[k]);
            i += (*changes)[k].skipCharacters;
            ++k;
            takeKey();
        }
        if (i >= count)
            break;
        const uint32_t index = GetGlyphNo(text[i]);
        if (index >= 256)
            return false;
        const uint64_t bit = uint64_t(1) << (index & 63);
        if ((seen[index >> 6] & bit) != 0)
            continue;
        seen[index >> 6] |= bit;
        const uint32_t character = (uint32_t(m_AsciiStartOffset) + index) & 0xFFFFu;
        if (character < 32)
            continue;
        const CharacterInfo* info = FindCharacter(character, keySize, keyStyle, scale, nullptr);
        if (info == nullptr || foundCount == kMostTouched)
            return false;
        found[foundCount++] = info;
    }
    const int frame = CurrentFrameCount();
    for (size_t f = 0; f < foundCount; ++f)
        const_cast<CharacterInfo*>(found[f])->lastUsedFrame = frame;
    return true;
}

bool FontImpl::CacheFontForText(const uint16_t* text, int count, int size, float scale, uint32_t style,
                                const dynamic_array<TextFormatChange>* changes)
{
    if (!IsDynamic())
        return true;
    if (m_Font->GetTexture() == nullptr && !ResetCachedTexture())
        return false;
    if (TouchCachedGlyphs(text, count, size, scale, style, changes))
        return true;

    CharacterLookup wanted;
    wanted.reserve(size_t(std::max(count, 0)));
    FormatStack stack(ColorRGBA32(255, 255, 255, 255), size, int(style));
    int64_t sumOfSquares = 0;
    int largestSize = 0;
    const int fontSize = m_Font->GetFontSize();
    // Glyph numbers below 256 already in wanted at the size and style of
    // seenSize and seenStyle, so repeated characters skip the sorted insert.
    uint64_t seen[4] = {};
    int seenSize = 0;
    uint32_t seenStyle = 0;
    size_t k = 0;
    for (int i = 0; i < count;)
    {
        while (changes != nullptr && k < changes->size() && (*changes)[k].startPosition <= i)
        {
            stack.PushFormat((*changes)[k]);
            i += (*changes)[k].skipCharacters;
            ++k;
        }
        if (i >= count)
            break;
        const uint32_t index = GetGlyphNo(text[i]);
        const TextFormat& top = stack.Top();
        const int keySize = std::min(top.size != 0 ? top.size : fontSize, kMaxFontSize);
        const uint32_t keyStyle = uint32_t(top.style);
        if (keySize != seenSize || keyStyle != seenStyle)
        {
            std::fill(std::begin(seen), std::end(seen), 0);
            seenSize = keySize;
            seenStyle = keyStyle;
        }
        const bool flat = index < 256 && scale == scale;
        const uint64_t bit = uint64_t(1) << (index & 63);
        // The whole record is made only for a character not seen yet.
        if (!(flat && (seen[(index >> 6) & 3] & bit) != 0))
        {
            CharacterInfo key;
            key.index = index;
            key.size = keySize;
            key.style = keyStyle;
            key.scale = scale;
            if (wanted.insert_one(key).second)
            {
                sumOfSquares += int64_t(key.size) * key.size;
                largestSize = std::max(largestSize, key.size);
            }
        }
        if (flat)
            seen[index >> 6] |= bit;
        ++i;
    }

    bool grown = false;
    bool changed = false;
    const uint32_t limit = AtlasLimit();
    for (size_t w = 0; w < wanted.size();)
    {
        const CharacterInfo key = wanted.get_vector()[w];
        const uint32_t character = (uint32_t(m_AsciiStartOffset) + key.index) & 0xFFFFu;
        if (character < 32 || HasCharacterInTexture(character, key.size, key.style, scale, nullptr))
        {
            ++w;
            continue;
        }
        if (AddCharacterToTexture(character, key.size, scale, key.style))
        {
            changed = true;
            ++w;
            continue;
        }
        const int growSize = int(std::floor(float(largestSize) * scale + 0.5f));
        if (grown)
            GrowTexture(growSize);
        else
        {
            int64_t squares = 0;
            const int frame = CurrentFrameCount();
            for (const CharacterInfo& entry : m_CharacterLookup)
            {
                squares += int64_t(entry.size) * entry.size;
                if (entry.lastUsedFrame == frame && wanted.find(entry) == wanted.end())
                {
                    CharacterInfo extra = entry;
                    wanted.insert_one(extra);
                    sumOfSquares += int64_t(entry.size) * entry.size;
                    largestSize = std::max(largestSize, entry.size);
                }
            }
            const double density = squares >= 1 ? double(squares) / (double(m_TexWidth) * double(m_TexHeight)) : 2.0;
            const int64_t needed = int64_t(double(sumOfSquares) / density * 1.1 + 0.5);
            // Sizes compared in 64 bits; growth stops past the limit, where
            // the reset below fails with its message.
            while (uint64_t(m_TexWidth) * m_TexHeight < uint64_t(std::max<int64_t>(needed, 0)) &&
                   m_TexWidth <= limit && m_TexHeight <= limit)
                GrowTexture(int(std::floor(float(largestSize) * scale + 0.5f)));
        }
        if (!ResetCachedTexture())
            return false;
        grown = true;
        w = 0;
    }

    if (changed && UpdatesThroughImage())
    {
        if (Texture2D* texture = dynamic_pptr_cast<Texture2D>(InstanceIDToObject(m_Font->GetTextureReference().GetInstanceID())))
            texture->UpdateImageData();
    }
    if (grown)
    {
        ++m_RebuildNesting;
        ApplyToMeshes();
        --m_RebuildNesting;
        if (m_RebuildNesting == 0)
            InvokeFontTextureRebuiltCallback();
    }
    return true;
}

void FontImpl::InvokeFontTextureRebuiltCallback()
{
    ScriptingObjectPtr object = Scripting::GetCachedScriptingObject(*m_Font);
    if (object == nullptr)
        return;
    const TextRenderingScriptingClasses* classes = GetTextRenderingScriptingClassesPtr();
    if (classes == nullptr || classes->invokeTextureRebuilt_Internal == nullptr)
        return;
    ScriptingInvocation invocation(classes->invokeTextureRebuilt_Internal);
    invocation.AddObject(object);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke<void>(&exception);
    if (exception != nullptr)
        Scripting::LogException(exception, m_Font->GetInstanceID());
}

void FontImpl::LoadAllFonts()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<TextRendering::Font>(), fonts, false);
    for (Object* object : fonts)
        static_cast<TextRendering::Font*>(object)->GetImpl().ResetCachedTexture();
    ApplyToMeshes();
}
} // namespace TextRenderingPrivate
