/*
 * Gives tests a text class, TestText, that derives from Scrivo.SCV_Text and runs native overrides.
 * SetArraySizes turns the parsed code points into character records and counts the tags it skips,
 * while the cross-fade overrides only log their arguments. Counts and logs are kept in maps keyed
 * by the text's address, and AcceptedTags and CrossFades read them back. TestTextClass must be
 * called before a TestText can be made, since it adds the class to an image.
 */
#include "Tests/Scripts/RichTextText/TestTextComponent.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <string>
#include <unordered_map>

namespace RichTextTests
{
namespace
{
using namespace Scrivo;

std::unordered_map<const void*, int32_t> s_AcceptedTags;
std::unordered_map<const void*, std::string> s_CrossFades;

// The text's own font wins, then the default from the settings. The result can be null, and
// SetArraySizes allows for that.
SCV_FontAsset* PrimaryFont(TextScript* text)
{
    if (SCV_FontAsset* font = TextFontAsset(text))
        return font;
    const SCV_Settings* settings = SCV_Settings::instance();
    return settings != nullptr ? settings->defaultFontAsset : nullptr;
}

int32_t SetArraySizes(TextScript* text)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return 0;
    TextPrepareState(text);
    SCV_FontAsset* font = PrimaryFont(text);
    if (font != nullptr)
        font->characterDictionary();
    state->markup.m_currentFontAsset = font;
    state->materialReferences[0] = MaterialReference(0, font, nullptr, font != nullptr ? font->material : nullptr, 0.0f);
    const dynamic_array<int32_t>& chars = state->input.m_codePointBuffer;
    // The loop ends at the code point count, while the tag check is given the buffer's full size.
    const int32_t length = state->input.CodePointCount();
    SCV_TextInfo& info = state->textInfo;
    int32_t count = 0;
    int32_t tags = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        if (text->m_isRichText && chars[i] == '<')
        {
            int32_t end = -1;
            // A refused tag falls through, so its '<' is stored as an ordinary character. For an
            // accepted one the loop goes on after end: in "a<b>c" with end at 3, 'c' becomes
            // record 1 with index 4.
            if (ValidateHtmlTag(state->markup, chars.data(), static_cast<int32_t>(chars.size()), i + 1, end))
            {
                ++tags;
                i = end;
                continue;
            }
        }
        if (static_cast<size_t>(count) >= info.characterInfo.size())
            SCV_TextInfo::Resize(info.characterInfo, count + 1, true);
        SCV_CharacterInfo& record = info.characterInfo[count++];
        // Records are reused between calls, so each is reset first to drop values of an earlier
        // text.
        record = SCV_CharacterInfo();
        record.character = static_cast<char16_t>(chars[i]);
        record.index = i;
        record.elementType = kTextElementTypeCharacter;
        record.textElement = font != nullptr ? font->FindGlyph(chars[i]) : nullptr;
        record.fontAsset = font;
        record.materialReferenceIndex = 0;
    }
    state->m_totalCharacterCount = count;
    info.characterCount = count;
    // The count is replaced on each call, while the cross-fade log grows.
    s_AcceptedTags[text] = tags;
    return count;
}

void InternalCrossFadeColor(TextScript* text, VorlaEngineScripts::ColorScript target, float duration, bool, bool useAlpha)
{
    // Only red is logged from the colour, so a fade to red 1 over half a second adds "color
    // 1.000000 0.500000 alpha;" when alpha is used.
    s_CrossFades[text] += "color " + std::to_string(target.r) + " " + std::to_string(duration) + (useAlpha ? " alpha;" : ";");
}

void InternalCrossFadeAlpha(TextScript* text, float alpha, float duration, bool)
{
    s_CrossFades[text] += "alpha " + std::to_string(alpha) + " " + std::to_string(duration) + ";";
}

constexpr uint32_t kOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
// The signatures list each parameter after the text, including the bool that the native functions
// ignore.
const DravikMethodDefinition kMethods[] = {
    {"InternalCrossFadeColor", "System.Void", "VorlaEngine.Color,System.Single,System.Boolean,System.Boolean", kOverride,
     DravikInstanceThunkFor<&InternalCrossFadeColor>},
    {"InternalCrossFadeAlpha", "System.Void", "System.Single,System.Single,System.Boolean", kOverride,
     DravikInstanceThunkFor<&InternalCrossFadeAlpha>},
    {"SetArraySizes", "System.Int32", "", kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&SetArraySizes>},
};
// The instance size is that of TextScript, with no room for extra fields, so the test data lives
// in the maps.
const DravikClassDefinition kClasses[] = {
    {"RichTextTests", "TestText", "Scrivo.SCV_Text", kDravikClassPublic, sizeof(TextScript), {}, kMethods},
};
} // namespace

DravikClass* TestTextClass(DravikImage* image)
{
    // Added once, to the first image asked for.
    static DravikImage* const home = dravik_image_add_classes(image, kClasses) ? image : nullptr;
    // Later calls ignore their image and look in the first one; if adding failed there, the result
    // stays null.
    return home != nullptr ? dravik_class_from_name(home, "RichTextTests", "TestText") : nullptr;
}

std::string CrossFades(TextScript* text)
{
    return s_CrossFades[text];
}

int32_t AcceptedTags(TextScript* text)
{
    // find adds no entry for an unknown text; 0 means either no accepted tags or no SetArraySizes
    // call yet.
    auto found = s_AcceptedTags.find(text);
    return found != s_AcceptedTags.end() ? found->second : 0;
}
} // namespace RichTextTests
