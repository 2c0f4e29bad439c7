/*
 * Walks a text's converted code points before layout, gives each character or sprite a record with
 * its font, element and material reference, then sizes the mesh arrays to match. SetArraySizesFor
 * resets the shared markup state and runs CodeSizing::Run in its plain and then its full form;
 * both append to the same records and material references. A reference's count tells how many
 * drawn elements its material has, and the last loop turns that into vertices per mesh. The code
 * buffer must be filled beforehand, and a code without a glyph is overwritten in it.
 */
#include "Scripts/RichText/Text/ArraySizes.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/RichText/Core/FontUtilities.h"
#include "Scripts/RichText/Core/MaterialManager.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextMeshGenerator.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <string>

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::ObjectScript;

constexpr int32_t kBoldWeight = 700;
constexpr int32_t kDefaultMissingGlyph = 0x25A1;
constexpr int32_t kZeroWidthSpace = 0x200B;
// A sprite from a tag is recorded under this base plus its index: sprite 5 becomes 0xE005.
constexpr int32_t kSpriteCodeBase = 0xE000;
// Both the number of spare records allowed before shrinking and the smallest size shrunk to.
constexpr int32_t kShrinkSlack = 256;
constexpr int32_t kVertexSlack = 1024;

// The managed runtime's white space.
bool IsWhiteSpace(int32_t c)
{
    // Text is mostly ASCII: below 0x80 only the space and tab to carriage return are.
    if (c >= 0 && c < 0x80)
        return c == 32 || (c >= 9 && c <= 13);
    // The range ends at 0x200A, so the zero-width space 0x200B is not white space here and Run
    // tests for it separately.
    return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// A code is lower case when upper-casing changes it, so digits and signs have neither case. Codes
// past the table count as caseless.
bool IsLower(int32_t c)
{
    return c < kCaseTableLength && ToUpperFast(char16_t(c)) != c;
}

bool IsUpper(int32_t c)
{
    return c < kCaseTableLength && ToLowerFast(char16_t(c)) != c;
}

Material* NativeMaterial(ObjectScript* material)
{
    return material != nullptr ? dynamic_pptr_cast<Material>(material->m_CachedPtr) : nullptr;
}

ObjectScript* ScriptMaterial(Material* material)
{
    return material != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(material)) : nullptr;
}

// The components give slot 0 for a null material without asking the slots.
int32_t AddReference(Material* material, SCV_FontAsset* font, SCV_TextState& s)
{
    if (material == nullptr)
        return 0;
    // A span cannot grow, so the slots must exist before a new material is added. The lookup's
    // size is later taken as the number of materials in use.
    return MaterialReference::AddMaterialReference(material, font, std::span<MaterialReference>(s.materialReferences.data(), s.materialReferences.size()),
                                                   s.materialReferenceIndexLookup);
}

int32_t AddReference(Material* material, SCV_SpriteAsset* sprite, SCV_TextState& s)
{
    if (material == nullptr)
        return 0;
    return MaterialReference::AddMaterialReference(material, sprite, std::span<MaterialReference>(s.materialReferences.data(), s.materialReferences.size()),
                                                   s.materialReferenceIndexLookup);
}

Material* CopyOfMaterial(TextScript* text, Material* source)
{
    DravikMethod* create = dravik_class_get_method_from_name(TextClass(), "CreateMaterialInstance", 1);
    void* params[] = {ScriptMaterial(source)};
    return NativeMaterial(reinterpret_cast<ObjectScript*>(UIScripts::CallVirtual(create, reinterpret_cast<DravikObject*>(text), params)));
}

// The face for the current weight and style, asked again only when the
// font, weight or italic style changed since the last code.
struct WeightFaces
{
    const SCV_FontAsset* font = nullptr;
    int32_t weight = 0;
    bool italic = false;
    // Tells a face not yet asked for from a cached null one; the other fields' initial values
    // could match a real key.
    bool known = false;
    SCV_FontAsset* face = nullptr;

    // The key holds the current font, not the face returned. Run must therefore put the text's
    // font back after each code, or the cache misses and the lookup starts from the weighted face.
    SCV_FontAsset* FaceFor(TextScript* text, const SCV_MarkupState& m)
    {
        const bool isItalic = ((m.m_currentFontStyle | text->m_fontStyle) & kFontStyleItalic) != 0;
        if (!known || font != m.m_currentFontAsset || weight != m.m_currentFontWeight || italic != isItalic)
        {
            font = m.m_currentFontAsset;
            weight = m.m_currentFontWeight;
            italic = isItalic;
            known = true;
            face = TextGetFontAssetForWeight(text, weight);
        }
        return face;
    }
};

// The font's own glyph straight from its table; the search through the
// fallbacks only for a code it lacks.
SCV_FontAsset* FindInFont(SCV_FontAsset* font, int32_t code, SCV_Glyph*& glyph)
{
    // The font returned may be another than the one asked, which is how Run notices a fallback.
    // Clearing glyph first leaves it null on the early return.
    glyph = nullptr;
    if (font == nullptr)
        return nullptr;
    if (font->HasCharacterDictionary())
        if (SCV_Glyph* own = font->FindGlyph(code))
        {
            glyph = own;
            return font;
        }
    return SearchForGlyph(font, code, glyph);
}

void WriteSprite(SCV_CharacterInfo& record, int32_t code, int32_t spriteIndex, SCV_FontAsset* font, SCV_SpriteAsset* sprite, int32_t materialIndex)
{
    record.character = static_cast<char16_t>(code);
    record.spriteIndex = spriteIndex;
    record.fontAsset = font;
    record.spriteAsset = sprite;
    record.materialReferenceIndex = materialIndex;
    record.elementType = kTextElementTypeSprite;
    // The sprite itself, not whatever glyph the slot held before: scripts
    // read the record's element.
    const bool known = sprite != nullptr && spriteIndex >= 0 && static_cast<size_t>(spriteIndex) < sprite->spriteInfoList.size();
    // Points into the sprite asset's own list, so it holds only while that list keeps its storage.
    record.textElement = known ? &sprite->spriteInfoList[static_cast<size_t>(spriteIndex)] : nullptr;
}
// The per-code loop from code i. The plain instantiation runs while the
// style and face stay the text's own: it stops at the first tag (returning
// its index) and after a sprite, for the full loop to go on from there.
struct CodeSizing
{
    TextScript* text;
    SCV_TextState& s;
    SCV_Settings* settings;
    // Runs on across both forms of the loop, as the weight cache does.
    int32_t spriteCount = 0;
    WeightFaces weights;

    MaterialReference& Reference(int32_t index) { return s.materialReferences[index]; }

    template<bool kPlain>
    int32_t Run(int32_t i);
};

// Returns the index where sizing goes on: the tag, the code after a sprite, or the end. A code may
// switch font and material for itself alone; a borrowed font is put back before the next code.
template<bool kPlain>
int32_t CodeSizing::Run(int32_t i)
{
    SCV_MarkupState& m = s.markup;
    SCV_TextInfo& info = s.textInfo;
    dynamic_array<int32_t>& buffer = s.input.m_codePointBuffer;
    const int32_t length = static_cast<int32_t>(buffer.size());
    // Before a tag, the text's face for its weight, unchanged from code to code.
    SCV_FontAsset* const plainFace = kPlain ? weights.FaceFor(text, m) : nullptr;
    for (; i < length && buffer[i] != 0; ++i)
    {
        int32_t c = buffer[i];
        // Counts records, not codes, since a tag takes up codes but may give no record: with a
        // three-character bold tag between A and B, B is code 4 but record 1.
        const int32_t n = s.m_totalCharacterCount;
        // Done before the reference below is taken, because resizing can move the records.
        if (static_cast<int32_t>(info.characterInfo.size()) <= n)
            SCV_TextInfo::Resize(info.characterInfo, n + 1, true);
        SCV_CharacterInfo& record = info.characterInfo[n];

        if (c == '<' && text->m_isRichText) [[unlikely]]
        {
            // Returned before the code is counted, so the full form reads this same opener again.
            if constexpr (kPlain)
                return i;
            // The record of a sprite tag uses the index the tag leaves behind; this one is put
            // back once the sprite is recorded.
            const int32_t indexBeforeTag = m.m_currentMaterialIndex;
            int32_t end = -1;
            // When the tag is refused, the opener falls through and is sized as an ordinary
            // character.
            if (ValidateHtmlTag(m, buffer.data(), length, i + 1, end))
            {
                i = end;
                if ((m.m_currentFontStyle & kFontStyleBold) != 0)
                    s.m_isUsingBold = true;
                if (m.m_textElementType == kTextElementSprite)
                {
                    ++Reference(m.m_currentMaterialIndex).referenceCount;
                    WriteSprite(record, kSpriteCodeBase + m.m_spriteIndex, m.m_spriteIndex, m.m_currentFontAsset, m.m_currentSpriteAsset,
                                m.m_currentMaterialIndex);
                    m.m_textElementType = kTextElementCharacter;
                    m.m_currentMaterialIndex = indexBeforeTag;
                    ++spriteCount;
                    ++s.m_totalCharacterCount;
                }
                continue;
            }
        }

        SCV_FontAsset* const previousFont = m.m_currentFontAsset;
        Material* const previousMaterial = m.m_currentMaterial;
        const int32_t previousIndex = m.m_currentMaterialIndex;

        // Plain runs start only without a font style, so the case tests fold away. Otherwise upper
        // case wins over lower case, and both over small caps; only c changes, not the buffer.
        const int32_t style = kPlain ? 0 : m.m_currentFontStyle;
        if ((style & kFontStyleUpperCase) != 0) [[unlikely]]
        {
            if (IsLower(c))
                c = ToUpperFast(char16_t(c));
        }
        else if ((style & kFontStyleLowerCase) != 0) [[unlikely]]
        {
            if (IsUpper(c))
                c = ToLowerFast(char16_t(c));
        }
        else if (((kPlain ? 0 : style | text->m_fontStyle) & kFontStyleSmallCaps) != 0 && IsLower(c))
            c = ToUpperFast(char16_t(c));

        bool isUsingFallback = false;
        bool isUsingAlternateTypeface = false;
        if (SCV_FontAsset* weighted = kPlain ? plainFace : weights.FaceFor(text, m))
        {
            // A weighted face is handled like a fallback: its material gets a reference, and font
            // and material are put back at the end of the pass.
            isUsingFallback = true;
            isUsingAlternateTypeface = true;
            m.m_currentFontAsset = weighted;
        }
        SCV_Glyph* glyph = nullptr;
        SCV_FontAsset* found = FindInFont(m.m_currentFontAsset, c, glyph);

        // Sources are tried in order: the text's sprites, the settings' fallback fonts, their
        // default font, their default sprites, then the missing-glyph character through the fonts
        // again, and last a space.
        if (found == nullptr) [[unlikely]]
        {
            // An inline sprite from the component's sprite asset, or later the default one.
            auto asSprite = [&](SCV_SpriteAsset* asset) {
                int32_t spriteIndex = -1;
                SCV_SpriteAsset* holder = asset != nullptr ? SCV_SpriteAsset::SearchForSpriteByUnicode(asset, c, true, spriteIndex) : nullptr;
                if (holder == nullptr)
                    return false;
                const int32_t index = AddReference(holder->material, holder, s);
                ++Reference(index).referenceCount;
                // Must come before the font is put back, as the record names the face in use.
                // Unlike a tag's sprite, this one keeps the code from the text.
                WriteSprite(record, c, spriteIndex, m.m_currentFontAsset, holder, index);
                m.m_textElementType = kTextElementCharacter;
                m.m_currentFontAsset = previousFont;
                m.m_currentMaterialIndex = previousIndex;
                ++spriteCount;
                ++s.m_totalCharacterCount;
                return true;
            };
            auto inFallbacks = [&](int32_t code) -> SCV_FontAsset* {
                SCV_FontAsset* holder = nullptr;
                if (settings != nullptr && settings->fallbackFontAssets != nullptr && !settings->fallbackFontAssets->empty())
                    holder = SearchForGlyph(settings->fallbackFontAssets, code, glyph);
                if (holder == nullptr && settings != nullptr && settings->defaultFontAsset != nullptr)
                    holder = SearchForGlyph(settings->defaultFontAsset, code, glyph);
                return holder;
            };
            // A sprite gives back the weighted face it may have switched to, as a glyph does: the
            // next code's face is looked up from the text's font, not from that face.
            if (asSprite(m.m_spriteAsset))
            {
                // This code is already recorded, so the full form starts at the one after it.
                if constexpr (kPlain)
                    return i + 1;
                continue;
            }
            found = inFallbacks(c);
            if (found == nullptr && settings != nullptr && asSprite(settings->defaultSpriteAsset))
            {
                if constexpr (kPlain)
                    return i + 1;
                continue;
            }
            if (found == nullptr)
            {
                const int32_t missing = settings != nullptr && settings->missingGlyphCharacter != 0 ? settings->missingGlyphCharacter : kDefaultMissingGlyph;
                const int32_t original = c;
                // Written into the buffer as well, so a later read of it gets the character that
                // was sized, not the one lacking a glyph.
                buffer[i] = c = missing;
                found = m.m_currentFontAsset != nullptr ? SearchForGlyph(m.m_currentFontAsset, c, glyph) : nullptr;
                if (found == nullptr)
                    found = inFallbacks(c);
                if (found == nullptr)
                {
                    buffer[i] = c = ' ';
                    found = m.m_currentFontAsset;
                    glyph = found != nullptr ? found->FindGlyph(' ') : nullptr;
                    if (settings == nullptr || !settings->warningsDisabled)
                    {
                        const std::string message = kMissingCharacterWarning[0] + std::to_string(original) + kMissingCharacterWarning[1];
                        VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(text));
                    }
                }
            }
        }

        // A null current font counts as different. The glyph did not come from the weighted face
        // then, so the alternate mark is taken off.
        if (found != nullptr && (m.m_currentFontAsset == nullptr || found->GetInstanceID() != m.m_currentFontAsset->GetInstanceID()))
        {
            m.m_currentFontAsset = found;
            isUsingFallback = true;
            isUsingAlternateTypeface = false;
        }

        record.elementType = kTextElementTypeCharacter;
        record.textElement = glyph;
        record.isUsingAlternateTypeface = isUsingAlternateTypeface;
        record.character = static_cast<char16_t>(c);
        record.fontAsset = m.m_currentFontAsset;

        if (isUsingFallback && m.m_currentFontAsset != nullptr)
        {
            Material* fontMaterial = m.m_currentFontAsset->material;
            // m_currentMaterial is still the one from before the switch here, so the fallback
            // material is asked for with both it and the font's own.
            if (settings != nullptr && settings->matchMaterialPreset && fontMaterial != nullptr && m.m_currentMaterial != nullptr)
                fontMaterial = NativeMaterial(SCV_MaterialManager::GetFallbackMaterial(ScriptMaterial(m.m_currentMaterial), ScriptMaterial(fontMaterial)));
            m.m_currentMaterial = fontMaterial;
            m.m_currentMaterialIndex = AddReference(fontMaterial, m.m_currentFontAsset, s);
        }

        // Blanks get a record but add nothing to the count that sizes the mesh: two letters with a
        // space between give three records and a count of 2.
        if (!IsWhiteSpace(c) && c != kZeroWidthSpace)
        {
            // A full reference is not raised further. A copy of the material takes a slot of its
            // own, and with it a mesh of its own.
            if (Reference(m.m_currentMaterialIndex).referenceCount < kMaxMeshInfoCharacters)
                ++Reference(m.m_currentMaterialIndex).referenceCount;
            else
            {
                Material* copy = CopyOfMaterial(text, m.m_currentMaterial);
                m.m_currentMaterial = copy;
                m.m_currentMaterialIndex = AddReference(copy, m.m_currentFontAsset, s);
                ++Reference(m.m_currentMaterialIndex).referenceCount;
            }
        }

        record.material = m.m_currentMaterial;
        record.materialReferenceIndex = m.m_currentMaterialIndex;
        MaterialReference& used = Reference(m.m_currentMaterialIndex);
        used.isFallbackMaterial = isUsingFallback;
        // The record has what it needs by now; the next code must start from the text's font and
        // material again, not from this fallback.
        if (isUsingFallback)
        {
            used.fallbackMaterial = previousMaterial;
            m.m_currentFontAsset = previousFont;
            m.m_currentMaterial = previousMaterial;
            m.m_currentMaterialIndex = previousIndex;
        }
        ++s.m_totalCharacterCount;
    }
    return i;
}
} // namespace

int32_t SetArraySizesFor(TextScript* text, TextComponentSizing& sizing)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return 0;
    SCV_TextState& s = *state;
    TextPrepareState(text);
    SCV_MarkupState& m = s.markup;
    SCV_TextInfo& info = s.textInfo;
    SCV_Settings* settings = SCV_Settings::instance();

    s.m_totalCharacterCount = 0;
    s.m_isUsingBold = false;
    m.m_isTagParsingSuspended = false;
    m.m_isParsingText = false;
    m.m_currentFontStyle = text->m_fontStyle;
    m.MarkTagStacksChanged();
    m.m_fontStyleStack.Clear();
    m.m_currentFontWeight = (text->m_fontStyle & kFontStyleBold) != 0 ? kBoldWeight : text->m_fontWeight;
    m.m_fontWeightStack.SetDefault(m.m_currentFontWeight);
    m.m_currentFontAsset = TextFontAsset(text);
    m.m_currentMaterial = NativeMaterial(text->m_sharedMaterial);
    m.m_currentMaterialIndex = 0;
    m.m_materialReferenceStack.SetDefault(MaterialReference(0, m.m_currentFontAsset, nullptr, m.m_currentMaterial, s.m_padding));
    s.materialReferenceIndexLookup.clear();
    // Added straight after the lookup is cleared, so the text's own material comes first; index 0
    // belongs to the component's own mesh below.
    AddReference(m.m_currentMaterial, m.m_currentFontAsset, s);
    m.m_textElementType = kTextElementCharacter;
    if (TextScript* linked = text->m_linkedTextComponent; linked != nullptr && !VorlaEngineScripts::CompareBaseObjects(
                                                                                  reinterpret_cast<ObjectScript*>(linked), nullptr))
    {
        TextSetText(linked, dravik_string_new(""));
        TextForceMeshUpdate(linked, false);
    }

    CodeSizing codes{text, s, settings, 0, WeightFaces()};
    int32_t i = 0;
    // For Hi, a space and a tag, the plain form sizes codes 0 to 2 and the full form goes on at 3.
    // When the plain form has reached the end, the full one returns at once.
    if (PlainTextPathEnabled() && text->m_fontStyle == 0)
        i = codes.Run<true>(i);
    codes.Run<false>(i);
    const int32_t spriteCount = codes.spriteCount;
    auto reference = [&](int32_t index) -> MaterialReference& { return s.materialReferences[index]; };

    const int32_t total = s.m_totalCharacterCount;
    // Only the count was wanted: this leaves before the mesh arrays are touched and asks for the
    // input to be parsed again.
    if (text->m_isCalculatingPreferredValues)
    {
        text->m_isCalculatingPreferredValues = false;
        m.m_isCalculatingPreferredValues = false;
        text->m_isInputParsingRequired = true;
        return total;
    }

    // The output pass reports the sprites laid out from the state.
    s.m_spriteCount = spriteCount;
    info.spriteCount = spriteCount;
    const int32_t materialCount = static_cast<int32_t>(s.materialReferenceIndexLookup.size());
    info.materialCount = materialCount;
    if (static_cast<int32_t>(info.meshInfo.size()) < materialCount)
        info.meshInfo.resize_initialized(materialCount);
    // 100 characters in 400 records leave 300 spare, over 256, so the array shrinks to max(101,
    // 256) = 256. Smaller surpluses stay, which spares a resize at each small edit.
    if (static_cast<int32_t>(info.characterInfo.size()) - total > kShrinkSlack)
    {
        SCV_TextInfo::Resize(info.characterInfo, std::max(total + 1, kShrinkSlack), true);
        // The last layout's lines and count may reach past the fewer records.
        const int32_t records = static_cast<int32_t>(info.characterInfo.size());
        info.ResetLinesPast(records);
        info.characterCount = std::min(info.characterCount, records);
    }

    const int32_t perCharacter = sizing.VerticesPerCharacter(text);
    const bool volumetric = perCharacter == 8;
    for (int32_t j = 0; j < materialCount; ++j)
    {
        SCV_MeshInfo& mesh = info.meshInfo[j];
        Mesh* target = nullptr;
        if (j == 0)
            target = sizing.ComponentMesh(text);
        else
        {
            bool created = false;
            target = sizing.PrepareSubObject(text, j, reference(j), created);
            // A new sub-object must not take over the slot's old vertices; emptying them sends it
            // to the first branch below.
            if (created)
                mesh.vertices.clear();
        }
        const int32_t r = reference(j).referenceCount;
        const size_t needed = static_cast<size_t>(perCharacter) * static_cast<size_t>(r);
        // An empty array is built for r + 1 characters, so a count of 0 still leaves room. One
        // that is too small, or more than 1024 vertices too large, is resized: a count of 1100
        // gets 1356 characters, while counts up to 1024 go through NextPowerOfTwo, with a floor of
        // 256 when shrinking.
        if (mesh.vertices.empty())
            mesh = SCV_MeshInfo(target != nullptr ? target : mesh.mesh, r + 1, volumetric);
        else if (mesh.vertices.size() < needed)
            mesh.ResizeMeshInfo(r > 1024 ? r + 256 : SCV_TextInfo::NextPowerOfTwo(r), volumetric);
        else if (mesh.vertices.size() > needed + kVertexSlack)
            mesh.ResizeMeshInfo(r > 1024 ? r + 256 : std::max(SCV_TextInfo::NextPowerOfTwo(r), kShrinkSlack), volumetric);
    }
    // Sub-objects from materialCount on were not prepared in this pass.
    sizing.ClearUnusedSubObjects(text, materialCount);
    return total;
}
} // namespace Scrivo
