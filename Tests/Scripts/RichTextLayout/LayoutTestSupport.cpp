/*
 * Supplies layout tests with fonts of known metrics, a script class whose measuring can be
 * watched, and a canvas to put texts under. SetUp registers the classes, installs the settings and
 * makes the canvas; NewText then adds a text below it, fills in its layout fields and parses the
 * content through SetContent. When that text is measured through its class's virtual method,
 * Measure notes the call before handing over to the base calculation. Classes, fonts and their
 * script assets are made once and shared by later tests, while settings and canvas last for one
 * test.
 */
#include "Tests/Scripts/RichTextLayout/LayoutTestSupport.h"

#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/RichTextText/TestTextComponent.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace LayoutTests
{
namespace
{
int32_t s_Calls = 0;
Vector2Script s_LastMargin{0.0f, 0.0f};

// Passes its arguments on unchanged, so a counted text gets the same size as the base calculation
// gives.
Vector2Script Measure(TextScript* text, float fontSize, Vector2Script margin, bool ignoreAutoSizing)
{
    ++s_Calls;
    s_LastMargin = margin;
    return CalculatePreferredValuesBase(text, fontSize, margin, ignoreAutoSizing);
}

// The name and the type strings must spell the signature of Measure after its text argument:
// float, vector, bool. With the virtual flag and no new-slot flag, the entry takes over the
// inherited method instead of adding a second one beside it.
const DravikMethodDefinition kMethods[] = {
    {"CalculatePreferredValues", "VorlaEngine.Vector2", "System.Single,VorlaEngine.Vector2,System.Boolean",
     kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig, DravikInstanceThunkFor<&Measure>},
};
// The size is that of TextScript because the class adds no fields, which is also what lets NewText
// cast the instance.
const DravikClassDefinition kClasses[] = {
    {"RichTextLayoutTests", "LayoutText", "RichTextTests.TestText", kDravikClassPublic, sizeof(TextScript), {}, kMethods},
};
constexpr const char* kAssembly = "RichTextLayoutTests.dll";

void EnsureClasses()
{
    // Runs once per process and keeps its result, so a failed registration fails the check below
    // in later tests too. The parent class is put into the image first, since kClasses refers to
    // it by name.
    static const bool done = [] {
        UITests::EnsureUIClasses();
        RegisterRichTextScriptClasses();
        DravikImage* image = dravik_image_register(kAssembly);
        const bool added = RichTextTests::TestTextClass(image) != nullptr && dravik_image_add_classes(image, kClasses);
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll",
                                            UIScripts::kUIAssembly, "ScriptingTests.dll", kRichTextAssembly, kAssembly});
        return added;
    }();
    ASSERT_TRUE(done);
}

// Point size and scale make one font unit one layout unit at the size NewText sets: 10 / 10 * 1 =
// 1. Ascender to descender spans 8 + 2 = 10, so a line height of 12 leaves 2 between lines.
SCV_FontAsset* MakeFont(bool withUnderline)
{
    auto* font = new SCV_FontAsset();
    FaceInfo face;
    face.name = "Test Sans";
    face.pointSize = 10;
    face.scale = 1;
    face.lineHeight = 12;
    face.ascender = 8;
    face.descender = -2;
    face.capHeight = 7;
    face.tabWidth = 10;
    face.subSize = 0.5f;
    face.firstScriptOffset = 10;
    face.atlasWidth = 100;
    face.atlasHeight = 100;
    font->AddFaceInfo(face);
    // (A, V): the first glyph advances 3 less, the second is placed 1 further.
    KerningTable kerning;
    // With kerning on, A steps 10 - 3 = 7 and V then starts 1 further, at 8. NewText leaves
    // kerning off, so a test of this pair must set m_enableKerning itself.
    kerning.AddGlyphPairAdjustmentRecord('A', GlyphValueRecord{0, 0, -3, 0}, 'V', GlyphValueRecord{1, 0, 0, 0});
    font->AddKerningInfo(kerning);
    // The hyphen is listed here and skipped in the loop below, so it gets one glyph, not two. The
    // underscore is the one glyph that withUnderline decides.
    std::vector<int32_t> codes = {9, 10, 13, 32, '-', 0xA0, 0xAD, 0x2011, 0x2026, 0x4E00, 0x4E8C, 0x4E09, 0x56DB};
    for (int32_t c = '!'; c <= '~'; ++c)
        if (c != '-' && (c != '_' || withUnderline))
            codes.push_back(c);
    dynamic_array<SCV_Glyph> glyphs(kMemTempAlloc);
    for (int32_t code : codes)
    {
        SCV_Glyph g;
        g.id = code;
        g.x = 10;
        g.y = 20;
        g.width = 8;
        g.height = 10;
        g.xOffset = 1;
        g.yOffset = 8;
        g.xAdvance = code == 'i' ? 5 : 10;
        g.scale = 1;
        glyphs.push_back(g);
    }
    font->AddGlyphInfo(glyphs.data(), glyphs.size());
    font->ReadFontDefinition();
    return font;
}

// Script assets of the fonts, kept for the whole run.
FontAssetScript* ScriptFor(SCV_FontAsset* font)
{
    static std::vector<std::pair<SCV_FontAsset*, FontAssetScript*>> made;
    for (auto& [native, script] : made)
        if (native == font)
            return script;
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kRichTextAssembly), "Scrivo", "SCV_FontAsset");
    auto* script = reinterpret_cast<FontAssetScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(klass)));
    EXPECT_NE(script, nullptr);
    if (script == nullptr)
        return nullptr;
    // The handle is never released: the list above is native memory, so this is what keeps the
    // asset alive between tests.
    dravik_gchandle_new(reinterpret_cast<DravikObject*>(script), false);
    script->native = font;
    made.emplace_back(font, script);
    return script;
}
} // namespace

SCV_FontAsset& TestFont(bool withUnderline)
{
    // Both fonts are built on the first call, whichever is asked for. Callers get the shared
    // object, so a change made to it is seen by later tests.
    static SCV_FontAsset* full = MakeFont(true);
    static SCV_FontAsset* bare = MakeFont(false);
    return withUnderline ? *full : *bare;
}

// The tables read by LaidOutVerticesTests depend on these metrics, so changing a number here means
// writing those tables again.
SCV_FontAsset& DistinctFont()
{
    static SCV_FontAsset* font = [] {
        auto* asset = new SCV_FontAsset();
        FaceInfo face;
        face.name = "Distinct Sans";
        face.pointSize = 20;
        face.scale = 1;
        face.lineHeight = 24;
        face.ascender = 17;
        face.descender = -5;
        face.capHeight = 14;
        face.baseline = 0;
        face.underlineOffset = -3;
        face.underlineThickness = 2;
        face.strikethroughOffset = 5;
        face.tabWidth = 16;
        face.subSize = 0.5f;
        face.firstScriptOffset = 9;
        face.secondScriptOffset = -4;
        face.padding = 3;
        face.atlasWidth = 256;
        face.atlasHeight = 128;
        asset->AddFaceInfo(face);
        KerningTable kerning;
        kerning.AddGlyphPairAdjustmentRecord('A', GlyphValueRecord{0, 0, -2.5f, 0}, 'V', GlyphValueRecord{0.5f, 0.25f, 0, 0});
        asset->AddKerningInfo(kerning);
        dynamic_array<SCV_Glyph> glyphs(kMemTempAlloc);
        for (int32_t code = 32; code <= 126; ++code)
        {
            // Each measure repeats with its own period, which sets neighbouring glyphs apart. For
            // 'A', k = 33: x 16, y 40, width 11, height 12, yOffset 13, advance 8 + 3 + 0.25 =
            // 11.25. Glyphs are at most 12 by 13 in cells of 16 by 20, so their atlas rectangles
            // never overlap.
            const int32_t k = code - 32;
            SCV_Glyph g;
            g.id = code;
            g.x = float((k % 16) * 16);
            g.y = float((k / 16) * 20);
            g.width = float(6 + k % 7);
            g.height = float(9 + k % 5);
            g.xOffset = float(k % 3) * 0.5f;
            g.yOffset = float(12 + k % 4);
            g.xAdvance = float(8 + k % 6) + 0.25f * float(k % 2);
            g.scale = 1;
            glyphs.push_back(g);
        }
        asset->AddGlyphInfo(glyphs.data(), glyphs.size());
        asset->ReadFontDefinition();
        return asset;
    }();
    return *font;
}

int32_t MeasuringCalls() { return s_Calls; }
Vector2Script LastMeasuringMargin() { return s_LastMargin; }
// Clears the count alone; the last margin keeps its old value until the next measuring.
void ResetMeasuringCalls() { s_Calls = 0; }

void LayoutTest::SetUp()
{
    InitializeBatchDelete();
    EnsureClasses();
    SCV_Settings::SetInstance(&settings);
    canvasObject = &UITests::NewUIObject("canvas");
    canvas = static_cast<UI::Canvas*>(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()));
    ASSERT_NE(canvas, nullptr);
    ResetMeasuringCalls();
}

void LayoutTest::TearDown()
{
    // The canvas goes first, then the registry is updated while the settings are still installed.
    // The settings pointer is cleared after that, because the object it points to belongs to the
    // fixture.
    UITests::DestroyNow(*canvasObject);
    UIScripts::CanvasUpdateRegistryPerformUpdate(UIScripts::CanvasUpdateRegistryInstance());
    SCV_Settings::SetInstance(nullptr);
    CleanupBatchDelete();
}

TextScript* LayoutTest::NewText(const char16_t* content, SCV_FontAsset* font)
{
    GameObject& object = UITests::NewUIObject("text", canvasObject);
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kAssembly), "RichTextLayoutTests", "LayoutText");
    auto* text = reinterpret_cast<TextScript*>(UITests::AddScript(object, klass));
    EXPECT_NE(text, nullptr);
    if (text == nullptr)
        return nullptr;
    // Works off what adding the component may have queued, before the fields below replace its
    // defaults.
    UIScripts::CanvasUpdateRegistryPerformUpdate(UIScripts::CanvasUpdateRegistryInstance());
    text->m_fontAsset = font != nullptr ? ScriptFor(font) : nullptr;
    text->m_fontSize = 10.0f;
    text->m_fontSizeMin = 10.0f;
    text->m_fontSizeMax = 10.0f;
    text->m_enableAutoSizing = false;
    text->m_isOrthographic = true;
    text->m_isRichText = true;
    text->m_enableWordWrapping = false;
    text->m_enableKerning = false;
    text->m_charWidthMaxAdj = 0.0f;
    text->m_characterSpacing = text->m_wordSpacing = text->m_lineSpacing = text->m_paragraphSpacing = 0.0f;
    text->m_margin = Vector4Script{0.0f, 0.0f, 0.0f, 0.0f};
    text->m_fontStyle = 0;
    // The same value as the 257 that the cases in LaidOutVerticesTests write in decimal.
    text->m_textAlignment = 0x101;
    SetContent(text, content);
    return text;
}

void LayoutTest::SetContent(TextScript* text, const char16_t* content)
{
    const std::u16string_view view(content);
    TextSetText(text, dravik_string_new_utf16(view.data(), view.size()));
    EXPECT_TRUE(TextParseInputText(text));
    // The text has just been parsed, so the request is withdrawn. Both preferred sizes are marked
    // dirty because sizes kept from earlier content would no longer fit when a test calls this
    // again on the same text.
    text->m_isInputParsingRequired = false;
    text->m_isPreferredWidthDirty = text->m_isPreferredHeightDirty = true;
}
} // namespace LayoutTests
