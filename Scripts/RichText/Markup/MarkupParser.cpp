/*
 * Applies one markup tag to the text layout state. ValidateHtmlTag has ScanMarkupTag fill the
 * state's scratch buffer with the tag's characters, attributes, hashes and unit, deals with the
 * closing no-parse tag and bare hex colors itself, and hands the rest to TagParse::Apply, which
 * switches on the hash of the tag name. Handlers write straight into SCV_MarkupState; many opening
 * tags also put their value on a stack there, from which the closing tag takes back the earlier
 * one. True means the tag was handled, false that it was refused. Named assets are looked up in
 * MaterialReferenceManager first and loaded from resources second.
 */
#include "Scripts/RichText/Markup/MarkupParser.h"

#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/Markup/MarkupAssets.h"

#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Scrivo
{
namespace
{
using namespace TagWord;

// A float as the runtime prints one by default: seven significant digits,
// no trailing zeros ("10", "12.5").
std::string RuntimeFloatText(float value)
{
    // Seven digits with sign, point and exponent take well under 32 characters, so the text isn't
    // cut short.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.7g", static_cast<double>(value));
    return buffer;
}

// A short-lived view of the state for one tag. Its methods are const yet change the state, because
// they write through the reference and not to the view itself. The attributes point into the
// state's scratch storage, so the view must not be used after another tag has been scanned.
struct TagParse
{
    SCV_MarkupState& s;
    const XML_TagAttribute* attributes;
    // Number of characters in the scanned tag; Color uses it to tell the hex forms apart by
    // length.
    int32_t n;

    std::u16string_view Chars() const { return s.scratch.TagChars(); }
    // There is one unit for the whole tag, not one per attribute, so a number in a later attribute
    // is read with the same unit.
    int32_t Units() const { return s.scratch.tagUnits; }

    // Text that isn't a number comes back as kMarkupNoNumber, which the length and size handlers
    // test before they use the value.
    float Number(int a = 0) const
    {
        return ConvertToFloat(Chars(), attributes[a].valueStart, attributes[a].valueLength);
    }

    // Width of one space at the current scale, worked out from the tab: with tabWidth 40, tabSize
    // 4 and a font scale of 0.5 it is 5, so a length of 2 font units is 10. It reads m_fontAsset,
    // not the font a tag has switched to. Without a font, or with tabSize 0, it gives 0 instead of
    // dividing by zero.
    float SpaceUnit() const
    {
        const FaceInfo* face = s.m_fontAsset != nullptr ? s.m_fontAsset->fontInfo() : nullptr;
        if (face == nullptr || s.m_fontAsset->tabSize == 0)
            return 0.0f;
        return s.m_fontScale * face->tabWidth / static_cast<float>(s.m_fontAsset->tabSize);
    }

    // Must run after each change of m_currentFontAsset or m_currentFontSize, since the scale is
    // derived from both. Size 36 with a point size of 90 and a face scale of 1 gives 0.4 in
    // orthographic mode and 0.04 otherwise. Without a face, or with a point size of 0, the old
    // scale stays.
    void UpdateFontScale() const
    {
        const FaceInfo* face = s.m_currentFontAsset != nullptr ? s.m_currentFontAsset->fontInfo() : nullptr;
        if (face == nullptr || face->pointSize == 0.0f)
            return;
        s.m_fontScale = s.m_currentFontSize / face->pointSize * face->scale * (s.m_isOrthographic ? 1.0f : 0.1f);
    }

    // Falls back to 1 when the face has no positive subSize, so OpenScript's multiplication
    // changes nothing and CloseScript's division can't be by zero.
    float ScriptScale() const
    {
        const FaceInfo* face = s.m_currentFontAsset != nullptr ? s.m_currentFontAsset->fontInfo() : nullptr;
        return face != nullptr && face->subSize > 0.0f ? face->subSize : 1.0f;
    }

    // Sets the bit and also counts the opening on the style stack, so nested tags of one style can
    // be closed one by one.
    void OpenStyle(int32_t flag) const
    {
        s.m_currentFontStyle |= flag;
        s.m_fontStyleStack.Add(flag);
    }

    // Clears the bit when the stack reports no opening of this flag left. With two nested italic
    // tags, the first closing tag keeps italic on and the second turns it off.
    void CloseStyle(int32_t flag) const
    {
        if (s.m_fontStyleStack.Remove(flag) == 0)
            s.m_currentFontStyle &= ~flag;
    }

    // Tests m_fontStyle, which the tags here don't write, rather than m_currentFontStyle. Closing
    // tags ask it first so that they can't remove a style the text has without markup.
    bool UserHas(int32_t flag) const { return (s.m_fontStyle & flag) != 0; }

    // Keeps a decoration from being more opaque than the text color: with a markup alpha of 128, a
    // color alpha of 255 becomes 128, while 64 stays 64.
    Color32Script Capped(Color32Script c) const
    {
        c.a = std::min(c.a, s.m_markupColor.a);
        return c;
    }

    // Names are compared by hash, and the two spellings hash differently, so both have to be
    // tested.
    bool IsAttribute(int a, int32_t lower, int32_t upper) const
    {
        return attributes[a].nameHash == lower || attributes[a].nameHash == upper;
    }

    // A length in pixels, space units or percent of the margin width.
    float Length(float v, float percentOf) const
    {
        // percentOf matters for percent only: 25 percent of 400 is 100. Callers that pass 0 for it
        // have refused percent values beforehand.
        switch (Units())
        {
            case kTagUnitsFontUnits: return v * SpaceUnit();
            case kTagUnitsPercent: return v * percentOf / 100.0f;
            default: return v;
        }
    }

    // Writes target only on success, so a caller can pass a state field directly and keep its old
    // value when the tag is refused.
    bool Margin(float& target) const
    {
        const float v = Number();
        if (v == kMarkupNoNumber)
            return false;
        // A width of -1 means no width tag is in force. It counts as 0 here, so a percentage is
        // then taken of the full margin width.
        const float w = s.m_width == -1.0f ? 0.0f : s.m_width;
        // With a margin width of 400 and a width of 300, 10 percent is 10; with no width set it is
        // 40. Negative margins become 0.
        target = std::max(Length(v, s.m_marginWidth - w), 0.0f);
        return true;
    }

    // Replaces the whole matrix, so scale and rotate tags don't combine: the later one wins. The
    // horizontal scale goes into the first column alone, which means glyphs are stretched along
    // their own x axis before they are turned.
    void SetMatrix(float scaleX, float degrees) const
    {
        VorlaEngineScripts::Matrix4x4Script& m = s.m_characterMatrix;
        std::fill(std::begin(m.m), std::end(m.m), 0.0f);
        const float radians = degrees * 3.14159265358979f / 180.0f;
        const float c = std::cos(radians), sn = std::sin(radians);
        // Columns: x, y, z, translation.
        m.m[0] = c * scaleX;
        m.m[1] = sn * scaleX;
        m.m[4] = -sn;
        m.m[5] = c;
        m.m[10] = 1.0f;
        m.m[15] = 1.0f;
        // The matrix contents count only while this flag is set; the closing tags clear the flag
        // and leave the numbers.
        s.m_isCharacterMatrixSet = true;
    }

    // The shared opening of subscript and superscript; second picks which of the face's two
    // offsets is used. The old baseline is pushed before it moves, so that CloseScript can pop it.
    bool OpenScript(int32_t flag, bool second) const
    {
        const float sub = ScriptScale();
        s.m_fontScaleMultiplier *= sub;
        s.m_baselineOffsetStack.Push(s.m_baselineOffset);
        const FaceInfo* face = s.m_currentFontAsset != nullptr ? s.m_currentFontAsset->fontInfo() : nullptr;
        const float offset = face != nullptr ? (second ? face->secondScriptOffset : face->firstScriptOffset) : 0.0f;
        // Uses the multiplier already reduced above, so nested scripts shift by smaller steps.
        // With subSize 0.5, an offset of -10 and a font scale of 1, the first level moves the
        // baseline by -5 and a second one by a further -2.5, to -7.5.
        s.m_baselineOffset += offset * s.m_fontScale * s.m_fontScaleMultiplier;
        s.m_fontStyleStack.Add(flag);
        s.m_currentFontStyle |= flag;
        return true;
    }

    bool CloseScript(int32_t flag) const
    {
        // A closing tag with no such script open is accepted and changes nothing.
        if ((s.m_currentFontStyle & flag) == 0)
            return true;
        // A multiplier below 1 shows that an opening has shrunk the text; its baseline and its
        // factor are then undone together, one nesting level at a time.
        if (s.m_fontScaleMultiplier < 1.0f)
        {
            s.m_baselineOffset = s.m_baselineOffsetStack.Pop();
            s.m_fontScaleMultiplier /= ScriptScale();
        }
        CloseStyle(flag);
        return true;
    }

    // Percent, font units and signed values are all relative to m_fontSize, not to the size in
    // force, so nested size tags don't compound. With a base of 36, 150 percent gives 54, 1.5 font
    // units give 54, +4 gives 40, and a plain 20 gives 20.
    bool Size() const
    {
        const float v = Number();
        if (v == kMarkupNoNumber)
            return false;
        if (Units() == kTagUnitsPercent)
            s.m_currentFontSize = s.m_fontSize * v / 100.0f;
        else if (Units() == kTagUnitsFontUnits)
            s.m_currentFontSize = s.m_fontSize * v;
        else if (s.scratch.tagCharBuffer[5] == u'+' || s.scratch.tagCharBuffer[5] == u'-')
            s.m_currentFontSize = s.m_fontSize + v;
        else
            s.m_currentFontSize = v;
        // The resulting size is stacked, not the number in the tag, so the closing tag can restore
        // it without knowing the unit it was given in.
        s.m_sizeStack.Add(s.m_currentFontSize);
        UpdateFontScale();
        return true;
    }

    // A hex value is told by its length: the six characters of the name and equals sign, the # at
    // index 6, then 3, 4, 6 or 8 digits make n 10, 11, 13 or 15. Other values must match the hash
    // of a known color name.
    bool Color() const
    {
        Color32Script color{};
        if ((n == 10 || n == 11 || n == 13 || n == 15) && s.scratch.tagCharBuffer[6] == u'#')
            color = HexCharsToColor(Chars(), n);
        else
        {
            switch (attributes[0].valueHash)
            {
                case ValueWord::kRed: color = {255, 0, 0, 255}; break;
                case ValueWord::kBlue: color = {0, 0, 255, 255}; break;
                case ValueWord::kBlack: color = {0, 0, 0, 255}; break;
                case ValueWord::kGreen: color = {0, 255, 0, 255}; break;
                case ValueWord::kWhite: color = {255, 255, 255, 255}; break;
                case ValueWord::kYellow: color = {255, 235, 4, 255}; break;
                case ValueWord::kOrange: color = {255, 128, 0, 255}; break;
                case ValueWord::kPurple: color = {160, 32, 240, 255}; break;
                // An unknown name is refused before the current color or its stack is touched.
                default: return false;
            }
        }
        s.m_markupColor = color;
        s.m_colorStack.Add(color);
        return true;
    }

    bool Weight() const
    {
        const float v = Number();
        if (v == kMarkupNoNumber)
            return false;
        // Text that is bold without markup keeps its weight: the tag is accepted but has no
        // effect.
        if (UserHas(kFontStyleBold))
            return true;
        // Bold is cleared first, so going from 700 to a lighter weight drops it; the 700 case
        // below sets it again.
        s.m_currentFontStyle &= ~kFontStyleBold;
        const int32_t w = TruncateToInt(v);
        switch (w)
        {
            case 100: case 200: case 300: case 400: case 500: case 600: case 800: case 900:
                s.m_currentFontWeight = w;
                break;
            case 700:
                s.m_currentFontWeight = 700;
                s.m_currentFontStyle |= kFontStyleBold;
                break;
            // An unlisted weight such as 450 keeps the current weight, which is still stacked
            // below so that the closing tag has an entry to remove.
            default: break;
        }
        s.m_fontWeightStack.Add(s.m_currentFontWeight);
        return true;
    }

    // The result points into the scratch buffer and holds only until the next tag is scanned. A
    // missing value, or one that would run past the buffer, gives an empty view, which callers
    // treat as no name.
    std::u16string_view ValueText(int a) const
    {
        const XML_TagAttribute& at = attributes[a];
        if (at.valueStart < 0 || at.valueLength <= 0 || at.valueStart + at.valueLength > kTagCharBufferLength)
            return {};
        return std::u16string_view(s.scratch.tagCharBuffer + at.valueStart, static_cast<size_t>(at.valueLength));
    }

    // A sprite index taken from a number: inside the current asset's list.
    bool SpriteIndexFrom(float v, int32_t& index) const
    {
        // Without a sprite asset there is no list to check against, so the number is refused.
        if (v == kMarkupNoNumber || s.m_currentSpriteAsset == nullptr)
            return false;
        // The fraction is dropped, so 2.9 selects sprite 2. The index is written even when it
        // turns out to be out of range, which is why callers receive it in a local and copy it to
        // the state only on success.
        index = TruncateToInt(v);
        return index >= 0 && index < static_cast<int32_t>(s.m_currentSpriteAsset->spriteInfoList.size());
    }

    // Looks for the asset under the hash of the value and, failing that, loads it by name and
    // registers it under the same hash, so later tags with that value need no load.
    SCV_SpriteAsset* SpriteAssetByName() const
    {
        SCV_SpriteAsset* asset = nullptr;
        if (MaterialReferenceManager::TryGetSpriteAsset(attributes[0].valueHash, asset))
            return asset;
        const std::u16string_view name = ValueText(0);
        // The name comes from the text and is appended to a folder path, so it has to pass this
        // check before the path is built.
        if (name.empty() || !IsSafeAssetName(name))
            return nullptr;
        const SCV_Settings* settings = SCV_Settings::instance();
        // The folder set in the settings wins; the built-in constant serves when there is no
        // settings instance.
        const core::string folder = settings != nullptr ? settings->defaultSpriteAssetPath : core::string(kSpriteAssetFolder);
        asset = LoadSpriteAssetResource(folder + AssetNameToUTF8(name));
        // A failed load isn't registered, so a later tag with the same name asks the resources
        // again.
        if (asset != nullptr)
            MaterialReferenceManager::AddSpriteAsset(attributes[0].valueHash, asset);
        return asset;
    }

    // A registered preset, else one loaded from the presets folder once.
    SCV_ColorGradient* GradientByName() const
    {
        SCV_ColorGradient* preset = nullptr;
        // The registry is keyed by the value's hash, so a hit needs neither the name nor a path.
        if (MaterialReferenceManager::TryGetColorGradientPreset(attributes[0].valueHash, preset))
            return preset;
        const std::u16string_view name = ValueText(0);
        // Same rule as for sprite assets: the name must be checked before it becomes part of a
        // path.
        if (name.empty() || !IsSafeAssetName(name))
            return nullptr;
        const SCV_Settings* settings = SCV_Settings::instance();
        const core::string folder = settings != nullptr ? settings->defaultColorGradientPresetsPath : core::string(kColorGradientFolder);
        preset = LoadColorGradientResource(folder + AssetNameToUTF8(name));
        if (preset != nullptr)
            MaterialReferenceManager::AddColorGradientPreset(attributes[0].valueHash, preset);
        return preset;
    }

    // Tries the text's own sprite asset, then the one remembered in the state, then the settings,
    // and last the built-in resource path. What the last two yield is kept in
    // m_defaultSpriteAsset; if that is null, the next call searches again.
    SCV_SpriteAsset* DefaultSpriteAsset() const
    {
        if (s.m_spriteAsset != nullptr)
            return s.m_spriteAsset;
        if (s.m_defaultSpriteAsset == nullptr)
        {
            const SCV_Settings* settings = SCV_Settings::instance();
            s.m_defaultSpriteAsset = settings != nullptr && settings->defaultSpriteAsset != nullptr
                                         ? settings->defaultSpriteAsset
                                         : LoadSpriteAssetResource(core::string(kDefaultSpriteAssetResourcePath));
        }
        return s.m_defaultSpriteAsset;
    }

    bool Sprite() const;
    bool Font() const;
    bool MaterialTag() const;
    bool FindMaterial(int a, Material*& material) const;
    bool Apply() const;

    bool IsDefaultKeyword() const
    {
        return attributes[0].valueHash == ValueWord::kDefault || attributes[0].valueHash == ValueWord::kDefaultCapital;
    }

    // Font assets and font materials share this folder: both Font and FindMaterial build their
    // paths from it.
    core::string FontFolder() const
    {
        const SCV_Settings* settings = SCV_Settings::instance();
        return settings != nullptr ? settings->defaultFontAssetPath : core::string(kFontAssetFolder);
    }

    // Slot 0 is read as the primary font and the lookup is dereferenced when slots are added, so
    // Font and MaterialTag test both before doing anything else.
    bool HasMaterialSlots() const { return !s.m_materialReferences.empty() && s.m_materialReferenceIndexLookup != nullptr; }
    bool Link(bool start) const;
    bool Diagnostic(bool cell) const;

    // The index at which the scan of this tag began. Link adds the value's offset to it, to record
    // where the link id stands in the source text.
    int32_t startIndex = 0;
};

// Resolves the material named by attribute a: registry first, then the font folder, registering
// what was loaded. The material tag uses it for attribute 0 and the font tag for attribute 1. The
// output is meaningful only when the result is true.
bool TagParse::FindMaterial(int a, Material*& material) const
{
    if (MaterialReferenceManager::TryGetMaterial(attributes[a].valueHash, material))
        return true;
    const std::u16string_view name = ValueText(a);
    if (name.empty() || !IsSafeAssetName(name))
        return false;
    material = LoadMaterialResource(FontFolder() + AssetNameToUTF8(name));
    if (material == nullptr)
        return false;
    MaterialReferenceManager::AddFontMaterial(attributes[a].valueHash, material);
    return true;
}

// Switches font and material together. The font is found by hash or loaded by name, and the pair
// gets a slot in the material reference list.
bool TagParse::Font() const
{
    if (!HasMaterialSlots())
        return false;
    // The default keyword returns to slot 0, the primary font and material. It is stacked like any
    // other font, so it has its own closing tag.
    if (IsDefaultKeyword())
    {
        const MaterialReference& primary = s.m_materialReferences[0];
        s.m_currentFontAsset = primary.fontAsset;
        s.m_currentMaterial = primary.material;
        s.m_currentMaterialIndex = 0;
        UpdateFontScale();
        s.m_materialReferenceStack.Add(primary);
        return true;
    }
    SCV_FontAsset* fontAsset = nullptr;
    if (!MaterialReferenceManager::TryGetFontAsset(attributes[0].valueHash, fontAsset))
    {
        const std::u16string_view name = ValueText(0);
        if (name.empty() || !IsSafeAssetName(name))
            return false;
        fontAsset = LoadFontAssetResource(FontFolder() + AssetNameToUTF8(name));
        if (fontAsset == nullptr)
            return false;
        MaterialReferenceManager::AddFontAsset(fontAsset);
    }
    Material* material = nullptr;
    // With no second attribute the font brings its own material. A material attribute must name
    // one that can be found, and any other attribute refuses the tag.
    if (attributes[1].nameHash == 0)
        material = fontAsset->material;
    else if (IsAttribute(1, kMaterial, kMaterialUpper))
    {
        if (!FindMaterial(1, material))
            return false;
    }
    else
        return false;
    // The state is first written here, after the last point of refusal, so a refused font tag
    // leaves the current font, material and slot as they were.
    s.m_currentMaterial = material;
    s.m_currentMaterialIndex = MaterialReference::AddMaterialReference(material, fontAsset, s.m_materialReferences, *s.m_materialReferenceIndexLookup);
    // The returned slot is checked before it is used as an index; the closing tag later takes the
    // whole reference back from the stack.
    if (s.m_currentMaterialIndex >= 0 && static_cast<size_t>(s.m_currentMaterialIndex) < s.m_materialReferences.size())
        s.m_materialReferenceStack.Add(s.m_materialReferences[s.m_currentMaterialIndex]);
    // The font has to be set before the update, which reads the point size and scale from it.
    s.m_currentFontAsset = fontAsset;
    UpdateFontScale();
    return true;
}

// Changes the material and keeps the current font, so the font scale needs no update.
bool TagParse::MaterialTag() const
{
    if (!HasMaterialSlots())
        return false;
    if (IsDefaultKeyword())
    {
        const MaterialReference& primary = s.m_materialReferences[0];
        s.m_currentMaterial = primary.material;
        s.m_currentMaterialIndex = 0;
        s.m_materialReferenceStack.Add(primary);
        return true;
    }
    Material* material = nullptr;
    if (!FindMaterial(0, material))
        return false;
    s.m_currentMaterial = material;
    // A slot stands for a material together with a font, so the new material is paired with the
    // font now in force.
    s.m_currentMaterialIndex =
        MaterialReference::AddMaterialReference(material, s.m_currentFontAsset, s.m_materialReferences, *s.m_materialReferenceIndexLookup);
    if (s.m_currentMaterialIndex >= 0 && static_cast<size_t>(s.m_currentMaterialIndex) < s.m_materialReferences.size())
        s.m_materialReferenceStack.Add(s.m_materialReferences[s.m_currentMaterialIndex]);
    return true;
}

// Opening fills the entry at linkCount, and closing completes it and moves the count on. An
// opening that is never closed is therefore not counted, and a second opening before the close
// reuses the same entry.
bool TagParse::Link(bool start) const
{
    // Passes that only measure, or have no text info to fill, accept the tag without recording it,
    // so a link isn't listed twice.
    if (!s.m_isParsingText || s.m_isCalculatingPreferredValues || s.m_textInfo == nullptr)
        return true;
    SCV_TextInfo& info = *s.m_textInfo;
    if (start)
    {
        const int32_t i = info.linkCount;
        // The array grows only when the next entry doesn't exist yet; entries it already has are
        // reused.
        if (static_cast<size_t>(i) + 1 > info.linkInfo.size())
            SCV_TextInfo::Resize(info.linkInfo, i + 1);
        SCV_LinkInfo& link = info.linkInfo[i];
        link.textComponent = s.m_textComponent;
        link.hashCode = attributes[0].valueHash;
        link.linkTextfirstCharacterIndex = s.m_characterCount;
        link.linkIdFirstCharacterIndex = startIndex + attributes[0].valueStart;
        link.linkIdLength = attributes[0].valueLength;
        link.SetLinkID(Chars(), attributes[0].valueStart, attributes[0].valueLength);
        return true;
    }
    if (static_cast<size_t>(info.linkCount) < info.linkInfo.size())
    {
        SCV_LinkInfo& link = info.linkInfo[info.linkCount];
        // m_characterCount is the index of the next character: a link that starts at 5 and closes
        // when the count is 9 has a length of 4.
        link.linkTextLength = s.m_characterCount - link.linkTextfirstCharacterIndex;
        ++info.linkCount;
    }
    return true;
}

// Writes what the table tags ask about their layout to the log.
bool TagParse::Diagnostic(bool cell) const
{
    // Starts at 1 because attribute 0 is the tag itself; a name hash of 0 marks the end of the
    // list. Nothing in the layout state is changed.
    for (int a = 1; a < kTagAttributeCount && attributes[a].nameHash != 0; ++a)
    {
        // A table tag has its first attribute looked at and no more, while a cell goes through all
        // of them.
        if (!cell && a > 1)
            break;
        if (cell && attributes[a].nameHash == kAlign)
        {
            switch (attributes[a].valueHash)
            {
                case ValueWord::kJustified: LogString("Table cell alignment: justified."); break;
                case ValueWord::kCenter: LogString("Table cell alignment: center."); break;
                case ValueWord::kRight: LogString("Table cell alignment: right."); break;
                case ValueWord::kLeft: LogString("Table cell alignment: left."); break;
                default: break;
            }
        }
        else if (attributes[a].nameHash == kWidth)
        {
            // The unit belongs to the tag as a whole, so the wording is the same whichever
            // attribute held the width.
            const char* unit = Units() == kTagUnitsFontUnits ? " font units." : Units() == kTagUnitsPercent ? " percent." : " pixels.";
            LogString((core::string("Table cell width: ") + RuntimeFloatText(Number(a)).c_str() + unit).c_str());
        }
    }
    return true;
}

// Chooses a sprite asset and an index in it, from the tag's own value or from its attributes.
// Attributes are applied in the order written, so a later index overrides an earlier one, and an
// index after a name is checked against the asset in which that name was found.
bool TagParse::Sprite() const
{
    // -1 means no sprite chosen yet and is tested again after the attributes have been read.
    s.m_spriteIndex = -1;
    const int32_t type = attributes[0].valueType;
    // No value or a number refers to the default asset; any other value is the name of an asset.
    s.m_currentSpriteAsset = type == kTagValueNone || type == kTagValueNumber ? DefaultSpriteAsset() : SpriteAssetByName();
    if (s.m_currentSpriteAsset == nullptr)
        return false;
    if (type == kTagValueNumber)
    {
        int32_t index = -1;
        if (!SpriteIndexFrom(Number(), index))
            return false;
        s.m_spriteIndex = index;
    }
    // Color and tint are reset for each sprite tag, so those of an earlier sprite don't carry
    // over.
    s.m_spriteColor = kMarkupWhite32;
    s.m_tintSprite = false;
    for (int a = 0; a < kTagAttributeCount && attributes[a].nameHash != 0; ++a)
    {
        const int32_t name = attributes[a].nameHash;
        if (name == kSprite || name == kSpriteUpper)
            continue;
        if (name == kAttrAnimation || name == kAttrAnimationUpper)
        {
            float* parameters = s.scratch.attributeParameterValues;
            // An animation needs exactly three numbers: the first is the starting sprite and the
            // other two are passed on to the animator.
            if (GetAttributeParameters(Chars(), attributes[a].valueStart, attributes[a].valueLength, parameters, kAttributeParameterCount) != 3)
                return false;
            int32_t first = -1;
            if (!SpriteIndexFrom(parameters[0], first))
                return false;
            s.m_spriteIndex = first;
            // The index is set on every pass so that measuring sees the same sprite, but the
            // animation is started only while the text is really being parsed.
            if (s.m_isParsingText && s.m_spriteAnimator != nullptr)
                s.m_spriteAnimator->DoSpriteAnimation(s.m_characterCount, s.m_currentSpriteAsset, first, TruncateToInt(parameters[1]),
                                                      TruncateToInt(parameters[2]));
        }
        else if (name == kAttrName || name == kAttrNameUpper)
        {
            int32_t index = -1;
            // The search may find the sprite in another asset than the one passed in. The asset is
            // replaced along with the index, as an index means nothing without its own list.
            s.m_currentSpriteAsset = SCV_SpriteAsset::SearchForSpriteByHashCode(s.m_currentSpriteAsset, attributes[a].valueHash, true, index);
            if (index == -1 || s.m_currentSpriteAsset == nullptr)
                return false;
            s.m_spriteIndex = index;
        }
        else if (name == kAttrTint || name == kAttrTintUpper)
            s.m_tintSprite = Number(a) != 0.0f;
        else if (name == kColor || name == kColorUpper)
            s.m_spriteColor = HexCharsToColor(Chars(), attributes[a].valueStart, attributes[a].valueLength);
        else if (name == kAttrIndex || name == kAttrIndexUpper)
        {
            int32_t index = -1;
            if (!SpriteIndexFrom(Number(a), index))
                return false;
            s.m_spriteIndex = index;
        }
        else
            return false;
    }
    // An asset name alone doesn't pick a sprite, so a tag that gave no index, name or animation is
    // refused.
    if (s.m_spriteIndex == -1)
        return false;
    // A sprite needs a material slot just as a font does, for its own asset and material. Without
    // slots the current index stays.
    if (!s.m_materialReferences.empty() && s.m_materialReferenceIndexLookup != nullptr)
        s.m_currentMaterialIndex = MaterialReference::AddMaterialReference(s.m_currentSpriteAsset->material, s.m_currentSpriteAsset,
                                                                           s.m_materialReferences, *s.m_materialReferenceIndexLookup);
    // Set last, so a refused tag doesn't switch the element type to sprite.
    s.m_textElementType = kTextElementSprite;
    return true;
}

// Each tag name appears as two hashes, one per spelling, that share a case. Cases either finish
// the work here or pass it to a handler, and their result becomes that of ValidateHtmlTag.
bool TagParse::Apply() const
{
    const int32_t name = attributes[0].nameHash;
    switch (name)
    {
        case kBoldUpper: case kBold:
            OpenStyle(kFontStyleBold);
            // Bold is both a style bit and a weight; the weight is stacked so that the closing tag
            // can restore the one before it.
            s.m_currentFontWeight = 700;
            s.m_fontWeightStack.Add(700);
            return true;
        case kItalicUpper: case kItalic:
            OpenStyle(kFontStyleItalic);
            return true;
        case kStrikethroughUpper: case kStrikethrough:
            OpenStyle(kFontStyleStrikethrough);
            // A color given in the tag is limited to the text's alpha; without one the line takes
            // the current markup color as it is.
            s.m_strikethroughColor = IsAttribute(1, kColor, kColorUpper)
                                         ? Capped(HexCharsToColor(Chars(), attributes[1].valueStart, attributes[1].valueLength))
                                         : s.m_markupColor;
            s.m_strikethroughColorStack.Add(s.m_strikethroughColor);
            return true;
        case kUnderlineUpper: case kUnderline:
            OpenStyle(kFontStyleUnderline);
            s.m_underlineColor = IsAttribute(1, kColor, kColorUpper)
                                     ? Capped(HexCharsToColor(Chars(), attributes[1].valueStart, attributes[1].valueLength))
                                     : s.m_markupColor;
            s.m_underlineColorStack.Add(s.m_underlineColor);
            return true;
        case kEndBoldUpper: case kEndBold:
            // Returns before touching either stack, so text that is bold without markup stays
            // bold.
            if (UserHas(kFontStyleBold))
                return true;
            s.m_currentFontWeight = s.m_fontWeightStack.Remove();
            CloseStyle(kFontStyleBold);
            return true;
        case kEndItalicUpper: case kEndItalic:
            CloseStyle(kFontStyleItalic);
            return true;
        case kEndStrikethroughUpper: case kEndStrikethrough:
            if (!UserHas(kFontStyleStrikethrough))
                CloseStyle(kFontStyleStrikethrough);
            return true;
        case kEndUnderlineUpper: case kEndUnderline:
            if (UserHas(kFontStyleUnderline))
                return true;
            s.m_underlineColor = s.m_underlineColorStack.Remove();
            CloseStyle(kFontStyleUnderline);
            return true;
        // These tags are accepted and do nothing more.
        case kEndAnchor: case kEndTableUpper: case kEndTable:
        case kTableHeaderUpper: case kTableRowUpper: case kTableHeader: case kTableRow:
        case kEndTableDataUpper: case kEndTableHeaderUpper: case kEndTableRowUpper:
        case kEndTableData: case kEndTableHeader: case kEndTableRow:
            return true;
        case kPositionUpper: case kPosition: {
            const float v = Number();
            if (v == kMarkupNoNumber)
                return false;
            // Sets the pen to an absolute place, unlike the space tag, which moves it: 50 percent
            // of a margin width of 400 puts it at 200.
            s.m_xAdvance = Length(v, s.m_marginWidth);
            return true;
        }
        case kSubscriptUpper: case kSubscript: return OpenScript(kFontStyleSubscript, true);
        case kSuperscriptUpper: case kSuperscript: return OpenScript(kFontStyleSuperscript, false);
        case kEndPositionUpper: case kEndPosition:
            s.m_isIgnoringAlignment = false;
            return true;
        case kEndSubscriptUpper: case kEndSubscript: return CloseScript(kFontStyleSubscript);
        case kEndSuperscriptUpper: case kEndSuperscript: return CloseScript(kFontStyleSuperscript);
        case kMarkUpper: case kMark:
            OpenStyle(kFontStyleHighlight);
            s.m_highlightColor = Capped(HexCharsToColor(Chars(), attributes[0].valueStart, attributes[0].valueLength));
            s.m_highlightColorStack.Add(s.m_highlightColor);
            return true;
        case kNoBreakUpper: case kNoBreak:
            s.m_isNonBreakingSpace = true;
            return true;
        case kPageUpper: case kPage:
            // In other overflow modes the tag is accepted but starts no page.
            if (s.m_overflowMode == kOverflowPage)
            {
                // The pen returns to the indents in force and the line offset to 0, so the new
                // page begins like a fresh first line.
                s.m_xAdvance = s.m_tagLineIndent + s.m_tagIndent;
                s.m_lineOffset = 0.0f;
                ++s.m_pageNumber;
                s.m_isNewPage = true;
            }
            return true;
        case kSizeUpper: case kSize: return Size();
        case kEndMarkUpper: case kEndMark:
            if (UserHas(kFontStyleHighlight))
                return true;
            s.m_highlightColor = s.m_highlightColorStack.Remove();
            CloseStyle(kFontStyleHighlight);
            return true;
        case kEndNoBreakUpper: case kEndNoBreak:
            s.m_isNonBreakingSpace = false;
            return true;
        case kEndSizeUpper: case kEndSize:
            // The size has to be restored before the update, which computes the scale from it.
            s.m_currentFontSize = s.m_sizeStack.Remove();
            UpdateFontScale();
            return true;
        case kAlignUpper: case kAlign: {
            int32_t alignment = 0;
            switch (attributes[0].valueHash)
            {
                case ValueWord::kLeft: alignment = kLineAlignLeft; break;
                case ValueWord::kCenter: alignment = kLineAlignCenter; break;
                case ValueWord::kRight: alignment = kLineAlignRight; break;
                case ValueWord::kJustified: alignment = kLineAlignJustified; break;
                case ValueWord::kFlush: alignment = kLineAlignFlush; break;
                default: return false;
            }
            s.m_lineAlignment = alignment;
            s.m_lineAlignmentStack.Add(alignment);
            return true;
        }
        case kAlphaUpper: case kAlpha:
            // The value must be # and two digits. They stand at 7 and 8, after the six characters
            // of the name and equals sign and the #.
            if (attributes[0].valueLength != 3)
                return false;
            // Changes the alpha alone and keeps red, green and blue: the digits 80 give 8 * 16 + 0
            // = 128.
            s.m_markupColor.a = static_cast<uint8_t>(HexToInt(s.scratch.tagCharBuffer[7]) * 16 + HexToInt(s.scratch.tagCharBuffer[8]));
            return true;
        case kColorUpper: case kColor: return Color();
        case kScaleUpper: case kScale: {
            const float v = Number();
            if (v == kMarkupNoNumber)
                return false;
            SetMatrix(v, 0.0f);
            return true;
        }
        case kSpaceUpper: case kSpace: {
            const float v = Number();
            // Percent is refused because there is no width here to take it from; Length is passed
            // 0 for it below.
            if (v == kMarkupNoNumber || Units() == kTagUnitsPercent)
                return false;
            s.m_xAdvance += Length(v, 0.0f);
            return true;
        }
        case kWidthUpper: case kWidth: {
            const float v = Number();
            // A width can be given in pixels or percent, not in font units.
            if (v == kMarkupNoNumber || Units() == kTagUnitsFontUnits)
                return false;
            s.m_width = Length(v, s.m_marginWidth);
            return true;
        }
        case kEndAlignUpper: case kEndAlign:
            s.m_lineAlignment = s.m_lineAlignmentStack.Remove();
            return true;
        case kEndColorUpper: case kEndColor:
            s.m_markupColor = s.m_colorStack.Remove();
            return true;
        case kEndScaleUpper: case kEndScale: case kEndRotateUpper: case kEndRotate:
            // Scale and rotation share one matrix and one flag, so either closing tag ends both.
            s.m_isCharacterMatrixSet = false;
            return true;
        case kEndWidthUpper: case kEndWidth:
            // -1 stands for no width, the value Margin tests for.
            s.m_width = -1.0f;
            return true;
        case kCharacterSpaceUpper: case kCharacterSpace: {
            const float v = Number();
            if (v == kMarkupNoNumber || Units() == kTagUnitsPercent)
                return false;
            s.m_tagCharacterSpacing = Length(v, 0.0f);
            return true;
        }
        case kIndentUpper: case kIndent: {
            const float v = Number();
            if (v == kMarkupNoNumber)
                return false;
            s.m_tagIndent = Length(v, s.m_marginWidth);
            // The indent is stored in pixels, so closing a nested one brings back the outer length
            // whatever its unit was. The pen then jumps to the indent instead of being moved by
            // it.
            s.m_indentStack.Add(s.m_tagIndent);
            s.m_xAdvance = s.m_tagIndent;
            return true;
        }
        case kMarginUpper: case kMargin: {
            float m = 0.0f;
            if (!Margin(m))
                return false;
            // One value serves both sides; the tags for a single side pass their own field to
            // Margin instead.
            s.m_marginLeft = s.m_marginRight = m;
            return true;
        }
        case kMonoSpaceUpper: case kMonoSpace: {
            const float v = Number();
            if (v == kMarkupNoNumber || Units() == kTagUnitsPercent)
                return false;
            s.m_monoSpacing = Length(v, 0.0f);
            return true;
        }
        case kRotateUpper: case kRotate: {
            const float v = Number();
            if (v == kMarkupNoNumber)
                return false;
            SetMatrix(1.0f, v);
            return true;
        }
        case kSpriteUpper: case kSprite: return Sprite();
        case kLinkUpper: case kLink: return Link(true);
        case kFontUpper: case kFont: return Font();
        case kGradientUpper: case kGradient: {
            SCV_ColorGradient* preset = GradientByName();
            if (preset == nullptr)
                return false;
            s.m_colorGradientPreset = preset;
            s.m_colorGradientStack.Add(preset);
            return true;
        }
        case kEndGradientUpper: case kEndGradient:
            s.m_colorGradientPreset = s.m_colorGradientStack.Remove();
            return true;
        case kMaterialUpper: case kMaterial: return MaterialTag();
        case kEndFontUpper: case kEndFont: {
            // Font and material tags share this stack, so their closing tags must come in reverse
            // order of opening: a close takes the latest entry, whichever kind of tag put it
            // there.
            const MaterialReference r = s.m_materialReferenceStack.Remove();
            s.m_currentFontAsset = r.fontAsset;
            s.m_currentMaterial = r.material;
            s.m_currentMaterialIndex = r.index;
            // The restored font may have another point size, so the scale is worked out again for
            // the unchanged font size.
            UpdateFontScale();
            return true;
        }
        case kEndMaterialUpper: case kEndMaterial: {
            // Takes the material and slot from the entry but not its font, since a material tag
            // doesn't change the font.
            const MaterialReference r = s.m_materialReferenceStack.Remove();
            s.m_currentMaterial = r.material;
            s.m_currentMaterialIndex = r.index;
            return true;
        }
        case kEndLinkUpper: case kEndLink: return Link(false);
        case kTableDataUpper: case kTableData: return Diagnostic(true);
        case kTableUpper: case kTable: return Diagnostic(false);
        case kActionUpper: case kAction:
            // Measuring passes neither stack nor log the action, so it is reported once the text
            // is really parsed.
            if (s.m_isParsingText)
            {
                s.m_actionStack.Add(attributes[0].valueHash);
                LogString((core::string("Action ID: [") + std::to_string(attributes[0].valueHash).c_str() + "] First character index: " +
                           std::to_string(s.m_characterCount).c_str()).c_str());
            }
            return true;
        case kEndActionUpper: case kEndAction:
            // The id has to be read before Remove takes it off. The count already points past the
            // last character, hence the minus 1.
            if (s.m_isParsingText)
                LogString((core::string("Action ID: [") + std::to_string(s.m_actionStack.CurrentItem()).c_str() + "] Last character index: " +
                           std::to_string(s.m_characterCount - 1).c_str()).c_str());
            s.m_actionStack.Remove();
            return true;
        case kEndCharacterSpaceUpper: case kEndCharacterSpace:
            if (!s.m_isParsingText)
                return true;
            if (s.m_characterCount > 0)
            {
                // Takes one spacing back from the pen and makes the last character's recorded
                // advance agree with it. This must come before the spacing is set to 0; with no
                // character laid out yet there is nothing to take back.
                s.m_xAdvance -= s.m_tagCharacterSpacing;
                if (s.m_lastCharacterXAdvance != nullptr)
                    *s.m_lastCharacterXAdvance = s.m_xAdvance;
            }
            s.m_tagCharacterSpacing = 0.0f;
            return true;
        case kEndIndentUpper: case kEndIndent:
            // Only the indent is restored; the pen stays where it is on the line.
            s.m_tagIndent = s.m_indentStack.Remove();
            return true;
        case kEndMarginUpper: case kEndMargin:
            s.m_marginLeft = 0.0f;
            s.m_marginRight = 0.0f;
            return true;
        case kEndMonoSpaceUpper: case kEndMonoSpace:
            s.m_monoSpacing = 0.0f;
            return true;
        case kAllCapsUpper: case kAllCaps: case kUpperCaseUpper: case kUpperCase:
            OpenStyle(kFontStyleUpperCase);
            return true;
        case kNoParseUpper: case kNoParse:
            // From here on ValidateHtmlTag refuses every tag but the closing no-parse tag, which
            // clears this flag.
            s.m_isTagParsingSuspended = true;
            return true;
        case kVerticalOffsetUpper: case kVerticalOffset: {
            const float v = Number();
            if (v == kMarkupNoNumber || Units() == kTagUnitsPercent)
                return false;
            // Font units count in ascender heights here, not in space widths, so Length isn't
            // used: 0.5 with a font scale of 0.4 and an ascender of 80 raises the baseline by 16.
            if (Units() == kTagUnitsFontUnits)
            {
                const FaceInfo* face = s.m_fontAsset != nullptr ? s.m_fontAsset->fontInfo() : nullptr;
                s.m_baselineOffset = v * s.m_fontScale * (face != nullptr ? face->ascender : 0.0f);
            }
            else
                s.m_baselineOffset = v;
            return true;
        }
        case kEndAllCapsUpper: case kEndAllCaps: case kEndUpperCaseUpper: case kEndUpperCase:
            CloseStyle(kFontStyleUpperCase);
            return true;
        case kEndVerticalOffsetUpper: case kEndVerticalOffset:
            // Vertical offsets aren't stacked, so the closing tag returns to 0 and not to an outer
            // offset.
            s.m_baselineOffset = 0.0f;
            return true;
        case kEndWeightUpper: case kEndWeight:
            s.m_currentFontWeight = s.m_fontWeightStack.Remove();
            // Falling back to the regular weight also drops the bold bit that a weight of 700 had
            // set.
            if (s.m_currentFontWeight == 400)
                s.m_currentFontStyle &= ~kFontStyleBold;
            return true;
        case kLowerCaseUpper: case kLowerCase:
            OpenStyle(kFontStyleLowerCase);
            return true;
        case kSmallCapsUpper: case kSmallCaps:
            OpenStyle(kFontStyleSmallCaps);
            return true;
        // The field is passed by reference and changes only if the value is a valid number.
        case kMarginLeft: case kMarginLeftUpper: return Margin(s.m_marginLeft);
        case kMarginRight: case kMarginRightUpper: return Margin(s.m_marginRight);
        case kLineHeight: case kLineHeightUpper: {
            const float v = Number();
            // A height of 0 is refused along with text that isn't a number.
            if (v == kMarkupNoNumber || v == 0.0f)
                return false;
            const FaceInfo* face = s.m_fontAsset != nullptr ? s.m_fontAsset->fontInfo() : nullptr;
            // Relative heights are multiples of the face's line height at the current scale;
            // pixels are taken as they are. With a line height of 100 and a scale of 0.4, 150
            // percent and 1.5 font units both give 60, while a plain 50 stays 50.
            const float lineHeight = face != nullptr ? face->lineHeight : 0.0f;
            if (Units() == kTagUnitsFontUnits)
                s.m_lineHeight = v * lineHeight * s.m_fontScale;
            else if (Units() == kTagUnitsPercent)
                s.m_lineHeight = lineHeight * v / 100.0f * s.m_fontScale;
            else
                s.m_lineHeight = v;
            return true;
        }
        case kLineIndent: case kLineIndentUpper: {
            const float v = Number();
            if (v == kMarkupNoNumber)
                return false;
            s.m_tagLineIndent = Length(v, s.m_marginWidth);
            // Added to the pen, so it comes on top of an indent already applied, whereas the
            // indent tag sets the pen outright.
            s.m_xAdvance += s.m_tagLineIndent;
            return true;
        }
        case kEndLineHeight: case kEndLineHeightUpper:
            // Goes back to the marker for no explicit height, not to an outer line height tag.
            s.m_lineHeight = kLineHeightUnset;
            return true;
        case kEndLineIndent: case kEndLineIndentUpper:
            s.m_tagLineIndent = 0.0f;
            return true;
        case kWeightUpper: case kWeight: return Weight();
        case kEndLowerCaseUpper: case kEndLowerCase:
            CloseStyle(kFontStyleLowerCase);
            return true;
        case kEndSmallCapsUpper: case kEndSmallCaps:
            CloseStyle(kFontStyleSmallCaps);
            return true;
        default:
            // Asset, link, action and diagnostic tags are the text
            // component's; until it handles them they stay text.
            return false;
    }
}
} // namespace

// Tries to read one tag from chars at startIndex and apply it. ScanMarkupTag sets endIndex and
// fills the scratch data that the rest of this function and TagParse read, so it must succeed
// first.
bool ValidateHtmlTag(SCV_MarkupState& state, const int32_t* chars, int32_t length, int32_t startIndex, int32_t& endIndex)
{
    // Marked before the scan, so the stacks count as changed even when the tag is then refused.
    state.MarkTagStacksChanged();
    if (!ScanMarkupTag(chars, length, startIndex, endIndex, state.scratch))
        return false;
    const XML_TagAttribute* attributes = state.scratch.tagAttributes;
    const int32_t n = state.scratch.tagCharCount;
    const int32_t name = attributes[0].nameHash;
    // Tested before the suspension check below; otherwise a suspended text could never resume
    // parsing.
    if (name == TagWord::kEndNoParse || name == TagWord::kEndNoParseUpper)
    {
        state.m_isTagParsingSuspended = false;
        return true;
    }
    if (state.m_isTagParsingSuspended)
        return false;
    // The short color form is the # alone with 3, 4, 6 or 8 digits, so n is 4, 5, 7 or 9. It has
    // no tag name to switch on and is therefore handled before Apply.
    if ((n == 4 || n == 5 || n == 7 || n == 9) && state.scratch.tagCharBuffer[0] == u'#')
    {
        state.m_markupColor = HexCharsToColor(state.scratch.TagChars(), n);
        // Stacked like a named color, so the ordinary closing color tag ends it.
        state.m_colorStack.Add(state.m_markupColor);
        return true;
    }
    TagParse parse{state, attributes, n};
    // Not part of the initializer above and 0 until set, so it has to be filled in before Apply
    // can record a link.
    parse.startIndex = startIndex;
    return parse.Apply();
}
} // namespace Scrivo
