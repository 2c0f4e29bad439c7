// The rich-text base component on a real canvas, through a test subclass:
// what each setter flags and marks dirty, link chains, the stored alignment's
// one-time conversion, the pixel scale and packed UVs.
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/RichTextText/TestTextComponent.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <string>

using namespace UITests;
using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace
{
// Nothing here calls the dirty callbacks directly. Listen hooks them to a text, a setter then
// makes the text raise them, and they append one letter each, so order shows as well as number.
// Changes turns the property flags and these letters into one string and empties both. The log is
// shared by the texts listened to, so letters from several texts run together in call order.
std::string s_Dirty;
void LayoutDirtied() { s_Dirty += "L"; }
void VerticesDirtied() { s_Dirty += "V"; }
void MaterialDirtied() { s_Dirty += "M"; }

// Listen looks these up by name. They are static and take nothing, so a delegate can be made from
// them without a target object, which is why the log has to be file-level state.
const DravikMethodDefinition kListenerMethods[] = {
    {"Layout", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&LayoutDirtied>},
    {"Vertices", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&VerticesDirtied>},
    {"Material", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&MaterialDirtied>},
};
const DravikClassDefinition kTestClasses[] = {
    {"RichTextTests", "DirtyListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};
constexpr const char* kTestAssembly = "RichTextComponentTests.dll";

// Works only after EnsureClasses has registered the image under this name.
DravikClass* TestClassNamed(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kTestAssembly), "RichTextTests", name);
}

// The static local makes the registration run once per process and keeps its result. A failure is
// therefore reported again by later tests in the same run, not only by the first one.
void EnsureClasses()
{
    static const bool done = [] {
        EnsureUIClasses();
        RegisterRichTextScriptClasses();
        // The operands run left to right: the image is registered and gets the listener class
        // first, so it can already be found by name when the text class is added to it. The UI and
        // rich-text classes are in place by then.
        const bool added = dravik_image_add_classes(dravik_image_register(kTestAssembly), kTestClasses) &&
                           RichTextTests::TestTextClass(dravik_image_loaded(kTestAssembly)) != nullptr;
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", "VorlaEngine.UIModule.dll",
                                            UIScripts::kUIAssembly, "ScriptingTests.dll", kRichTextAssembly, kTestAssembly});
        return added;
    }();
    ASSERT_TRUE(done);
}

// Gives a test its own canvas, with the texts made by NewText placed under it. Tests then change a
// text and compare its fields directly, or the string that Changes returns.
struct TextComponent : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    UI::Canvas* canvas = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureClasses();
        canvasObject = &NewUIObject("canvas");
        canvas = static_cast<UI::Canvas*>(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()));
        ASSERT_NE(canvas, nullptr);
    }
    // The registry gets one more pass after the canvas is destroyed and before batch deletion is
    // shut down, which pairs with the InitializeBatchDelete of SetUp.
    void TearDown() override
    {
        DestroyNow(*canvasObject);
        Settle();
        CleanupBatchDelete();
    }
    // Runs the UI framework's rebuild pass by hand, so queued rebuilds happen at a known point
    // instead of waiting for a canvas event.
    static void Settle() { UIScripts::CanvasUpdateRegistryPerformUpdate(UIScripts::CanvasUpdateRegistryInstance()); }

    // The text is settled before it is listened to, so what enabling it queues is worked off first
    // and stays out of the log. Only the log is emptied here. The three property flags keep
    // whatever enabling left in them, and a test that needs them lowered calls Clear.
    TextScript* NewText(const char* name)
    {
        GameObject& object = NewUIObject(name, canvasObject);
        auto* text = reinterpret_cast<TextScript*>(AddScript(object, TestClassNamed("TestText")));
        // An expectation, not an assertion, because the fatal form returns without a value and
        // this function has to return the text.
        EXPECT_NE(text, nullptr);
        Settle();
        Listen(text);
        return text;
    }
    static void Listen(TextScript* text)
    {
        DravikClass* listener = TestClassNamed("DirtyListener");
        DravikClass* action = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction", nullptr));
        // Pairs the text's registering method with the listener method it gets. The letters L, V
        // and M in the log follow from this pairing.
        const char* const kinds[][2] = {{"RegisterDirtyLayoutCallback", "Layout"},
                                        {"RegisterDirtyVerticesCallback", "Vertices"},
                                        {"RegisterDirtyMaterialCallback", "Material"}};
        for (const auto& kind : kinds)
        {
            DravikObject* handler = dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(listener, kind[1], 0));
            Call(UIScripts::UIClass("Graphic"), kind[0], text, {handler});
        }
        s_Dirty.clear();
    }
    // Lowers the flags of this text only, but empties the shared log, so letters raised by other
    // texts are lost as well.
    static void Clear(TextScript* text)
    {
        text->m_havePropertiesChanged = false;
        text->m_isCalculateSizeRequired = false;
        text->m_isInputParsingRequired = false;
        s_Dirty.clear();
    }
    // "PSI" for the flags set, then the dirty calls in order.
    static std::string Changes(TextScript* text)
    {
        std::string out;
        if (text->m_havePropertiesChanged)
            out += "P";
        if (text->m_isCalculateSizeRequired)
            out += "S";
        if (text->m_isInputParsingRequired)
            out += "I";
        // The space is added even when nothing was raised. No change at all therefore reads as "
        // ", a flag without a callback as "P ", and callbacks without a flag as " VL".
        out += " " + s_Dirty;
        // Reading uses up the record, so the next call reports only what happened after this one.
        Clear(text);
        return out;
    }
    // Goes through the managed setter, as a script would. For a bool, number or struct the value
    // is a pointer to it; for a component it is the object itself. A raised exception is reported
    // under the setter's name and the test goes on.
    static void SetProperty(TextScript* text, const char* name, void* value)
    {
        const UITests::Outcome result = Call(TextClass(), name, text, {value});
        EXPECT_EQ(result.exception, nullptr) << name;
    }
};

TEST_F(TextComponent, TextSetterFlagsEverythingOnANewValueAndNothingOnTheSame)
{
    TextScript* text = NewText("text");
    TextSetText(text, dravik_string_new("Vorla"));
    EXPECT_EQ(text->m_inputSource, kTextInputString);
    EXPECT_EQ(Changes(text), "PSI VL");
    // This string comes from its own dravik_string_new call but has the same characters, so the
    // setter has to compare contents to see that nothing changed.
    TextSetText(text, dravik_string_new("Vorla"));
    EXPECT_EQ(Changes(text), " ") << "the same string";
    // Moved off the string source by hand, so the check below shows that setting null puts it
    // back.
    text->m_inputSource = kTextInputText;
    TextSetText(text, nullptr);
    EXPECT_EQ(text->m_inputSource, kTextInputString) << "null is a new value";
    EXPECT_EQ(Changes(text), "PSI VL");
    EXPECT_EQ(text->m_previousText, nullptr);
}

TEST_F(TextComponent, EachSetterRaisesItsFlagsAndCallsOnlyOnAChange)
{
    struct Case
    {
        const char* setter;
        enum Kind { kBool, kInt, kFloat } kind;
        const char* changed;   // flags, a space, the dirty calls
    };
    // Letters before the space are flags, letters after it are callbacks in call order. "PI V"
    // means properties changed and parsing required, but no new size, with vertices dirtied and
    // layout left alone. One text goes through all the rows, so changes from earlier rows are
    // still in force in later ones.
    const Case cases[] = {
        {"set_isRightToLeftText", Case::kBool, "PSI VL"},
        {"set_fontWeight", Case::kInt, "PSI VL"},
        {"set_fontStyle", Case::kInt, "PSI VL"},
        {"set_enableAutoSizing", Case::kBool, " VL"},
        {"set_fontSizeMin", Case::kFloat, " VL"},
        {"set_fontSizeMax", Case::kFloat, " VL"},
        {"set_alignment", Case::kInt, "P V"},
        {"set_characterSpacing", Case::kFloat, "PS VL"},
        {"set_wordWrappingRatios", Case::kFloat, "PS VL"},
        {"set_enableWordWrapping", Case::kBool, "PSI VL"},
        {"set_overflowMode", Case::kInt, "PS VL"},
        {"set_enableKerning", Case::kBool, "PS VL"},
        {"set_extraPadding", Case::kBool, "P V"},
        {"set_richText", Case::kBool, "PSI VL"},
        {"set_parseCtrlCharacters", Case::kBool, "PSI VL"},
        {"set_isOverlay", Case::kBool, "P V"},
        {"set_isOrthographic", Case::kBool, "P V"},
        {"set_enableCulling", Case::kBool, "P "},
        {"set_ignoreRectMaskCulling", Case::kBool, "P "},
        {"set_ignoreVisibility", Case::kBool, "P "},
        {"set_renderMode", Case::kInt, "P "},
        {"set_horizontalMapping", Case::kInt, "P V"},
        {"set_mappingUvLineOffset", Case::kFloat, "P V"},
        {"set_firstVisibleCharacter", Case::kInt, "P V"},
        {"set_maxVisibleCharacters", Case::kInt, "P V"},
        {"set_maxVisibleLines", Case::kInt, "PI V"},
        {"set_useMaxVisibleDescender", Case::kBool, "PI V"},
        {"set_pageToDisplay", Case::kInt, "P V"},
        {"set_tintAllSprites", Case::kBool, "P V"},
        {"set_overrideColorTags", Case::kBool, "P V"},
        {"set_enableVertexGradient", Case::kBool, "P V"},
        {"set_isVolumetricText", Case::kBool, "PI VL"},
        {"set_alpha", Case::kFloat, "P V"},
        {"set_outlineWidth", Case::kFloat, "P V"},
    };
    TextScript* text = NewText("text");
    for (const Case& c : cases)
    {
        Clear(text);
        // Skipping the four characters of "set_" leaves the property's name, so "set_alpha" is
        // read back through "get_alpha".
        const std::string getter = std::string("get_") + (c.setter + 4);
        DravikObject* boxed = Call(TextClass(), getter.c_str(), text).result;
        ASSERT_NE(boxed, nullptr) << getter;
        void* current = dravik_object_unbox(boxed);
        bool b = false;
        int32_t i = 0;
        float f = 0.0f;
        // Points at the local that matches the row's kind. The value is copied out of the boxed
        // result into that local, so the same pointer can carry the unchanged value first and the
        // changed one later.
        void* value = nullptr;
        switch (c.kind)
        {
        case Case::kBool: b = *static_cast<bool*>(current); value = &b; break;
        case Case::kInt: i = *static_cast<int32_t*>(current); value = &i; break;
        case Case::kFloat: f = *static_cast<float*>(current); value = &f; break;
        }
        SetProperty(text, c.setter, value);
        EXPECT_EQ(Changes(text), " ") << c.setter << " with its own value";
        // All three locals are changed without a look at the kind, because value points at just
        // one of them. A flag flips, 257 would become 260 and 1.0 would become 1.5, so the second
        // call passes something new.
        b = !b;
        i += 3;
        f += 0.5f;
        SetProperty(text, c.setter, value);
        EXPECT_EQ(Changes(text), c.changed) << c.setter;
    }
}

TEST_F(TextComponent, FontSizeKeepsTheBaseUnderAutoSizingAndColourDirtiesOnlyVertices)
{
    TextScript* text = NewText("text");
    float size = 20.0f;
    SetProperty(text, "set_fontSize", &size);
    EXPECT_EQ(Changes(text), "PS VL");
    EXPECT_EQ(text->m_fontSizeBase, 20.0f);
    bool on = true;
    SetProperty(text, "set_enableAutoSizing", &on);
    // Switching auto-sizing on dirties vertices and layout itself, so that is dropped before the
    // size is set again.
    Clear(text);
    size = 30.0f;
    SetProperty(text, "set_fontSize", &size);
    // With auto-sizing off, 20 went into both the size and the base. With it on, 30 reaches only
    // the size and the base stays at 20.
    EXPECT_EQ(text->m_fontSize, 30.0f);
    EXPECT_EQ(text->m_fontSizeBase, 20.0f) << "auto-sizing keeps the base";
    Clear(text);

    ColorScript red{1.0f, 0.0f, 0.0f, 1.0f};
    SetProperty(text, "set_color", &red);
    EXPECT_EQ(Changes(text), "P V");
    SetProperty(text, "set_color", &red);
    EXPECT_EQ(Changes(text), " ");
    EXPECT_EQ(text->m_fontColor.g, 0.0f);

    // The math library's equality: a difference within its epsilon is no change.
    ColorScript nearlyRed{1.0f, 0.000001f, 0.0f, 1.0f};
    SetProperty(text, "set_color", &nearlyRed);
    EXPECT_EQ(Changes(text), " ");
    EXPECT_EQ(text->m_fontColor.g, 0.0f) << "not stored";
    // A green of 0.000001 counted as equal to 0, while 0.001 counts as a change, so the tolerance
    // lies between the two.
    ColorScript darker{1.0f, 0.001f, 0.0f, 1.0f};
    SetProperty(text, "set_color", &darker);
    EXPECT_EQ(Changes(text), "P V");
    Vector4Script margin{1.0f, 2.0f, 3.0f, 4.0f};
    SetProperty(text, "set_margin", &margin);
    Clear(text);
    // Floats near 4 are about 0.0000005 apart, so this literal really differs from 4.0f. The exact
    // comparison of w below would notice if it had been stored.
    Vector4Script nearly{1.0f, 2.0f, 3.0f, 4.000001f};
    SetProperty(text, "set_margin", &nearly);
    EXPECT_EQ(Changes(text), " ");
    EXPECT_EQ(text->m_margin.w, 4.0f);
}

TEST_F(TextComponent, RelinkingUnlinksTheOldComponentAndMarksAllThree)
{
    TextScript* a = NewText("a");
    TextScript* b = NewText("b");
    TextScript* c = NewText("c");
    SetProperty(a, "set_linkedTextComponent", b);
    EXPECT_TRUE(b->m_isLinkedTextComponent);
    // Values other than zero, so that the reset done by unlinking can be seen: 5 and 12 both have
    // to come back as 0.
    b->m_overflowMode = 5;
    b->m_firstVisibleCharacter = 12;
    // Linking b has already written to the shared log. Emptying it here leaves only the letters of
    // the relinking.
    Clear(a);
    SetProperty(a, "set_linkedTextComponent", c);
    EXPECT_EQ(a->m_linkedTextComponent, c);
    EXPECT_EQ(b->m_overflowMode, 0);
    EXPECT_FALSE(b->m_isLinkedTextComponent);
    EXPECT_EQ(b->m_firstVisibleCharacter, 0);
    EXPECT_EQ(b->m_linkedTextComponent, nullptr);
    EXPECT_TRUE(c->m_isLinkedTextComponent);
    // b's overflow, b's unlinking, b, c, then a: each asks for vertices and layout.
    EXPECT_NE(s_Dirty.find("VLVL"), std::string::npos) << s_Dirty;
    EXPECT_EQ(s_Dirty.substr(s_Dirty.size() - 2), "VL");
}

TEST_F(TextComponent, StoredAlignmentIsConvertedOnceAndNewTextsTakeTheDefault)
{
    TextScript* text = NewText("text");
    EXPECT_EQ(text->m_textAlignment, 257);
    // The text being set is what makes this count as a stored component, whose alignment is
    // converted instead of replaced by the default.
    text->m_text = dravik_string_new("stored");
    text->m_textAlignment = 5;
    TextLoadDefaultSettings(text);
    EXPECT_EQ(text->m_textAlignment, 514);
    // The first call raised the converted flag, so 514 is now taken as it is and not converted a
    // second time.
    TextLoadDefaultSettings(text);
    EXPECT_EQ(text->m_textAlignment, 514) << "converted once";
    // The rows cover both ends and one step beyond: 0 becomes 257 and 23 becomes 8200, while 24
    // and -1 fall back to 257.
    const int32_t table[][2] = {{0, 257}, {23, 8200}, {24, 257}, {-1, 257}};
    for (const auto& row : table)
    {
        // The flag has to be lowered for every row, or the load would leave the raw number as it
        // stands.
        text->m_isAlignmentEnumConverted = false;
        text->m_textAlignment = row[0];
        TextLoadDefaultSettings(text);
        EXPECT_EQ(text->m_textAlignment, row[1]) << row[0];
    }
}

TEST_F(TextComponent, PixelsPerUnitFollowsTheCanvasAndTheFontPointSize)
{
    TextScript* text = NewText("text");
    canvas->SetScaleFactor(2.0f);
    EXPECT_EQ(TextPixelsPerUnit(text), 2.0f) << "no font asset: the canvas scale";
    EXPECT_EQ(PackUV(1.0f, 1.0f), 2093567.0f);
    EXPECT_EQ(PackUV(0.5f, 0.0f), 255.0f * 4096.0f);
}
} // namespace

namespace
{
TEST_F(TextComponent, ParsingConvertsTheTextAndTheComponentFillsOneRecordPerCharacter)
{
    TextScript* text = NewText("text");
    // The doubled backslash puts a backslash and the letter n into the text, not a line break,
    // which is why both get a record of their own.
    TextSetText(text, dravik_string_new("Hi<b>!</b>\\n"));
    ASSERT_TRUE(TextParseInputText(text));
    EXPECT_FALSE(text->m_isInputParsingRequired);
    const SCV_TextState* state = TextStateOf(text);
    EXPECT_EQ(state->m_totalCharacterCount, 5) << "the tags are the parser's; a set text keeps its escapes";
    EXPECT_EQ(RichTextTests::AcceptedTags(text), 2);
    const struct
    {
        // The index is the position in the source with the tags counted. "Hi" takes 0 and 1, "<b>"
        // takes 2 to 4, so "!" is at 5; "</b>" takes 6 to 9, so the backslash is at 10.
        char16_t character;
        int32_t index;
    } expected[] = {{u'H', 0}, {u'i', 1}, {u'!', 5}, {u'\\', 10}, {u'n', 11}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(state->textInfo.characterInfo[i].character, expected[i].character) << i;
        EXPECT_EQ(state->textInfo.characterInfo[i].index, expected[i].index) << i;
    }
    EXPECT_EQ(state->markup.m_currentFontStyle & kFontStyleBold, 0) << "closed again";

    bool off = false;
    SetProperty(text, "set_richText", &off);
    TextSetText(text, dravik_string_new("A\u00e9<b>B"));
    ASSERT_TRUE(TextParseInputText(text));
    // A, é, <, b, > and B make six. The accented letter counts once although it takes two bytes in
    // UTF-8.
    EXPECT_EQ(state->input.CodePointCount(), 6) << "verbatim without rich text";
    EXPECT_EQ(RichTextTests::AcceptedTags(text), 0);
}
} // namespace

namespace
{
// Copies only the counted part, since the buffer can be longer than the text in it. One entry
// becomes one char16_t, which is enough for the characters used here.
std::u16string CodePoints(TextScript* text)
{
    const SCV_TextInput& input = TextStateOf(text)->input;
    return std::u16string(input.m_codePointBuffer.begin(), input.m_codePointBuffer.begin() + input.CodePointCount());
}

TEST_F(TextComponent, BuilderTextEscapesWithControlCharactersAndAlwaysReplacesLineBreaks)
{
    TextScript* text = NewText("text");
    bool off = false;
    SetProperty(text, "set_richText", &off);
    Clear(text);
    TextSetTextBuilder(text, u"a\\nb<br>c");
    EXPECT_EQ(text->m_inputSource, kTextInputSetText);
    EXPECT_EQ(Changes(text), "PSI VL");
    // No parse call comes before this: the builder setter fills the code points itself. The
    // written \n and the <br> both end up as a line break, although rich text is off.
    EXPECT_EQ(CodePoints(text), u"a\nb\nc") << "tags are replaced without rich text";
    SetProperty(text, "set_parseCtrlCharacters", &off);
    TextSetTextBuilder(text, u"a\\nb");
    // With control characters off, the backslash and the n stay two separate characters.
    EXPECT_EQ(CodePoints(text), u"a\\nb");
}

TEST_F(TextComponent, ParsedTextIsTheLaidOutCharactersWithoutMarkup)
{
    TextScript* text = NewText("text");
    EXPECT_EQ(TextGetParsedText(text), u"");
    TextSetText(text, dravik_string_new("<b>Hot</b> <i>air</i>"));
    ASSERT_TRUE(TextParseInputText(text));
    EXPECT_EQ(TextGetParsedText(text), u"Hot air");
    DravikObject* managed = Call(TextClass(), "GetParsedText", text).result;
    ASSERT_NE(managed, nullptr);
    // "Hot", the space and "air" make 3 + 1 + 3 = 7 characters, so the managed call agrees with
    // the native one above.
    EXPECT_EQ(dravik_string_length(reinterpret_cast<DravikString*>(managed)), 7);
}

// Scripts read the text's own stored record, kept up to date with the layout.
TEST_F(TextComponent, TextInfoIsTheTextsOwnRecordWithTheLastLayoutsCounts)
{
    TextScript* text = NewText("text");
    TextSetText(text, dravik_string_new("Hot air"));
    ASSERT_TRUE(TextParseInputText(text));
    DravikObject* first = Call(TextClass(), "get_textInfo", text).result;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, reinterpret_cast<DravikObject*>(text->m_textInfo));
    EXPECT_EQ(text->m_textInfo->characterCount, 7);
    EXPECT_EQ(text->m_textInfo->textComponent, text);
    TextSetText(text, dravik_string_new("Hot"));
    ASSERT_TRUE(TextParseInputText(text));
    // The second layout writes its counts into the same object, so a script that kept the first
    // reference sees 3 instead of 7.
    EXPECT_EQ(Call(TextClass(), "get_textInfo", text).result, first);
    EXPECT_EQ(text->m_textInfo->characterCount, 3);
}
} // namespace

namespace
{
TEST_F(TextComponent, CrossFadesRunTheGraphicsFadeThenTheTextsOwn)
{
    TextScript* text = NewText("text");
    ColorScript grey{0.5f, 0.5f, 0.5f, 1.0f};
    float duration = 0.0f;
    bool ignoreTimeScale = true;
    bool useAlpha = true;
    bool useRGB = true;
    Call(TextClass(), "CrossFadeColor", text, {&grey, &duration, &ignoreTimeScale, &useAlpha, &useRGB});
    float alpha = 0.25f;
    Call(TextClass(), "CrossFadeAlpha", text, {&alpha, &duration, &ignoreTimeScale});
    // The alpha fade runs the graphic's, which fades the colour through the
    // text's own colour fade, then the text's alpha fade.
    EXPECT_EQ(RichTextTests::CrossFades(text),
              "color 0.500000 0.000000 alpha;color 0.000000 0.000000 alpha;alpha 0.250000 0.000000;");
    // A zero-length fade sets the renderer's colour at once: the graphic's part ran.
    ComponentScript* renderer = UIScripts::GraphicCanvasRenderer(&text->base.base);
    DravikObject* color = Call(dravik_object_get_class(reinterpret_cast<DravikObject*>(renderer)), "GetColor", renderer).result;
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(static_cast<ColorScript*>(dravik_object_unbox(color))->a, 0.25f);

    // Through the graphic: its alpha fade reaches the text's colour fade alike.
    TextScript* other = NewText("other");
    // This starts at the graphic's function instead of the text's CrossFadeAlpha, so the log has
    // the colour entry but no "alpha" entry after it.
    UIScripts::GraphicCrossFadeAlpha(&other->base.base, alpha, duration, ignoreTimeScale);
    EXPECT_EQ(RichTextTests::CrossFades(other), "color 0.000000 0.000000 alpha;");
}
} // namespace
