// The scene writer's rich texts: a `richtext` statement makes a canvas
// renderer and a ScrivaneUGUI on its object with the statement's size,
// alignment, colour and text, markup off unless asked for, and no font of its
// own (it takes the settings' default on waking) unless it names a built font
// asset; other statements name it by its class, and a field of the other kind
// of text refuses it. Malformed statements, and fonts that are not built font
// assets, are refused with their file and line.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/Button.h"
#include "Scripts/App/HomeManager.h"
#include "Tests/Scripts/App/AppTestSupport.h"
#include "Tools/AppScene/AppSceneWriter.h"

#include <gtest/gtest.h>

namespace
{
using appscene::BuildScene;
using appscene::BuiltScene;
using appscene::Statement;

// Builds short scenes and compares the fields of the resulting script objects, or the exact error,
// with what the statements say. Build parses and builds one source with the fonts it is given and
// keeps the result in `built`, which Component and HasRenderer search by object name. Asset makes
// the named script assets that a test lists in SceneFonts before it calls Build. All objects end
// up in `made` in an order that TearDown can destroy backwards: game objects, components, scripts,
// and last the assets made beforehand.
struct AppSceneWriterTest : AppTests::AppScreenTest
{
    std::vector<Object*> made;

    void TearDown() override
    {
        // A full pass before the first destruction: the game objects are switched off while
        // everything they use is still there.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(*it))
                go->Deactivate();
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroySingleObject(*it);
        AppScreenTest::TearDown();
    }

    // Without the built-in font: legacy texts are refused.
    bool Build(const std::string& source, std::string& error, const appscene::SceneFonts& fonts = {})
    {
        std::vector<Statement> statements;
        // On a parse error nothing was made, and `built` still shows the build before.
        if (!appscene::ParseSceneSource("x.scene", source, statements, error))
            return false;
        BuiltScene scene;
        // Not returned yet: a refused build can leave objects behind, and they have to be recorded
        // below first.
        const bool ok = BuildScene(statements, fonts, scene, error);
        made.insert(made.end(), scene.scripts.begin(), scene.scripts.end());
        // Everything but the game objects first, the game objects after, so that the backward walk
        // meets the game objects before their components.
        for (Object* object : scene.objects)
            if (dynamic_pptr_cast<GameObject>(object) == nullptr)
                made.push_back(object);
        for (Object* object : scene.objects)
            if (dynamic_pptr_cast<GameObject>(object) != nullptr)
                made.push_back(object);
        built = scene;
        return ok;
    }

    // The script component of the class on the object named so; its script object.
    DravikObject* Component(const char* name, const char* className)
    {
        // Matches the class name without its namespace and returns the first hit, or nullptr. The
        // script reference is tested for null before it is followed to ask for the name.
        for (Object* object : built.objects)
            if (auto* behaviour = dynamic_pptr_cast<MonoBehaviour>(object))
                if (std::string(behaviour->GetGameObject().GetName()) == name && !behaviour->GetScript().IsNull() &&
                    behaviour->GetScript()->GetScriptClassName() == className)
                    return reinterpret_cast<DravikObject*>(behaviour->GetInstance());
        return nullptr;
    }
    // False both for an object without a renderer and for a name that is not in the build.
    bool HasRenderer(const char* name)
    {
        for (Object* object : built.objects)
            if (auto* go = dynamic_pptr_cast<GameObject>(object); go != nullptr && std::string(go->GetName()) == name)
                return go->QueryComponent<UI::CanvasRenderer>() != nullptr;
        return false;
    }

    // A named script asset of the rich-text class, as the resources file holds.
    MonoBehaviour* Asset(const char* className, const char* name)
    {
        // The asset is a script component without a game object; its class comes from this script.
        // Gives nullptr when no script can be made for the class, which the tests assert against.
        MonoScript* script = CreateMonoScriptFromScriptingType(Scrivo::RichTextClass(className));
        if (script == nullptr)
            return nullptr;
        // Recorded before the asset that uses it, because `made` is emptied from the back.
        made.push_back(script);
        auto* asset = static_cast<MonoBehaviour*>(Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject,
                                                                  kCreateObjectDefault));
        asset->Reset();
        asset->SetScript(PPtr<MonoScript>(script));
        // The name is what the statement's font word is compared with.
        asset->SetName(name);
        made.push_back(asset);   // destroyed before its script
        return asset;
    }

    // The latest build, as plain pointers to objects that `made` keeps for TearDown; a new Build
    // replaces it.
    BuiltScene built;
};

const char* const kScreen = "canvas Home 10\n"
                            "object Home/Title 0 37 320 46\n"
                            "object Home/Readings 0 -25 320 84\n"
                            "object Home/B 0 0 10 10\n"
                            "component Home/B Button\n";

// A missing text reads as "(null)", so a comparison fails with a readable message instead of
// converting a null string.
std::string Utf8(DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : "(null)";
}

TEST_F(AppSceneWriterTest, ARichTextTakesTheStatementsSizeAlignmentColourAndTextAndNoFontOfItsOwn)
{
    std::string error;
    // The numbers after the object are size, alignment and the four colour channels. The `set`
    // lines stand after the rich texts they name, as a reference to a component that does not
    // exist yet is refused.
    ASSERT_TRUE(Build(std::string(kScreen) + "richtext Home/Title 24 3 1 0.5 0 1 \"No.54321 A?<b>B\"\n"
                                             "richtext Home/Readings 10.5 8 0 0 0.25 0.5 \"<b>5.25</b> m/s\\\\n\" markup\n"
                                             "set Home/B Button m_TargetGraphic @Home/Title:ScrivaneUGUI\n"
                                             "component Home HomeManager\n"
                                             "set Home HomeManager cardTitles @Home/Title:ScrivaneUGUI @Home/Readings:ScrivaneUGUI\n",
                      error))
        << error;
    struct Expected
    {
        const char* name;
        float size;
        int32_t alignment;   // left-middle 513, right-bottom 1028
        VorlaEngineScripts::ColorScript colour;
        VorlaEngineScripts::Color32Script colour32;
        const char* text;
        bool markup;
    };
    // Alignment 3 of the statement is the middle row's left column and becomes 512 + 1 = 513; 8 is
    // the bottom row's right column, 1024 + 4 = 1028. The byte colours are cut off, not rounded:
    // 0.25 * 255 = 63.75 gives 63 and 0.5 * 255 = 127.5 gives 127.
    const Expected expected[] = {
        {"Title", 24, 513, {1, 0.5f, 0, 1}, {255, 127, 0, 255}, "No.54321 A?<b>B", false},
        {"Readings", 10.5f, 1028, {0, 0, 0.25f, 0.5f}, {0, 0, 63, 127}, "<b>5.25</b> m/s\\n", true},
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        auto* text = reinterpret_cast<Scrivo::TextScript*>(Component(e.name, "ScrivaneUGUI"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(HasRenderer(e.name));
        EXPECT_EQ(dravik_class_get_full_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(text))), "Scrivo.ScrivaneUGUI");
        EXPECT_EQ(text->m_fontAsset, nullptr);
        EXPECT_EQ(text->m_sharedMaterial, nullptr);
        EXPECT_EQ(text->m_fontSize, e.size);
        // Both sizes must carry the statement's value.
        EXPECT_EQ(text->m_fontSizeBase, e.size);
        EXPECT_EQ(text->m_textAlignment, e.alignment);
        EXPECT_TRUE(text->m_isAlignmentEnumConverted) << "else Awake reads the alignment as a former enum value";
        EXPECT_TRUE(text->m_enableWordWrapping);
        // The one word `markup` switches tags and control characters together. Title goes without
        // it, so its `<b>` stays plain text.
        EXPECT_EQ(text->m_isRichText, e.markup);
        EXPECT_EQ(text->m_parseCtrlCharacters, e.markup);
        EXPECT_EQ(UITests::Channels(text->m_fontColor), UITests::Channels(e.colour));
        // Widened to int so that a failure prints all four channels as numbers rather than as
        // characters.
        EXPECT_EQ(std::vector<int>({text->m_fontColor32.r, text->m_fontColor32.g, text->m_fontColor32.b, text->m_fontColor32.a}),
                  std::vector<int>({e.colour32.r, e.colour32.g, e.colour32.b, e.colour32.a}));
        // The scene source holds a doubled backslash before the n. The parser makes it one, so the
        // stored text ends in a backslash and an n, two characters, and not in a line break.
        EXPECT_EQ(Utf8(text->m_text), e.text);
    }
    auto* button = reinterpret_cast<UIScripts::ButtonScript*>(Component("B", "Button"));
    ASSERT_NE(button, nullptr);
    // A reference in the scene resolves to the script object of the named component, the same
    // pointer that Component returns.
    EXPECT_EQ(reinterpret_cast<void*>(button->base.m_TargetGraphic), Component("Title", "ScrivaneUGUI"));
    // The home screen's rich-text titles take them.
    auto* home = reinterpret_cast<App::HomeManagerScript*>(Component("Home", "HomeManager"));
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->cardTitles, nullptr);
    // Several references after the field name fill an array, in the order they are written.
    ASSERT_EQ(dravik_array_length(home->cardTitles), 2u);
    EXPECT_EQ(reinterpret_cast<void*>(dravik_array_get_ref(home->cardTitles, 0)), Component("Title", "ScrivaneUGUI"));
    EXPECT_EQ(reinterpret_cast<void*>(dravik_array_get_ref(home->cardTitles, 1)), Component("Readings", "ScrivaneUGUI"));
}

TEST_F(AppSceneWriterTest, ARichTextsFontWordStoresTheNamedBuiltFontAssetsScriptObject)
{
    MonoBehaviour* regular = Asset("SCV_FontAsset", "DejaVuSans SDF");
    MonoBehaviour* bold = Asset("SCV_FontAsset", "DejaVuSans-Bold SDF");
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(bold, nullptr);
    // Checked here because the font comparison below would otherwise also hold for two null
    // pointers.
    ASSERT_NE(regular->GetInstance(), nullptr);
    appscene::SceneFonts fonts;
    // Bold is listed first although the regular font is used first, so a lookup by position
    // instead of by name would fail.
    fonts.richText = {bold, regular};
    std::string error;
    ASSERT_TRUE(Build(std::string(kScreen) + "richtext Home/Title 24 3 1 1 1 1 \"a\" font \"DejaVuSans SDF\"\n"
                                             "richtext Home/Readings 10 4 1 1 1 1 \"b\" font \"DejaVuSans-Bold SDF\" markup\n"
                                             "richtext Home/B 10 4 1 1 1 1 \"c\" markup\n",
                      error, fonts))
        << error;
    struct Expected
    {
        const char* name;
        MonoBehaviour* font;
        bool markup;
    };
    // B names no font and stays without one, even though two were on offer. Readings has `markup`
    // after the font and still gets both.
    for (const Expected& e : {Expected{"Title", regular, false}, Expected{"Readings", bold, true}, Expected{"B", nullptr, true}})
    {
        SCOPED_TRACE(e.name);
        auto* text = reinterpret_cast<Scrivo::TextScript*>(Component(e.name, "ScrivaneUGUI"));
        ASSERT_NE(text, nullptr);
        // The text refers to the font's script object, not to the native MonoBehaviour around it.
        EXPECT_EQ(reinterpret_cast<void*>(text->m_fontAsset), e.font != nullptr ? reinterpret_cast<void*>(e.font->GetInstance()) : nullptr);
        // The material is the font's, taken when the text wakes.
        EXPECT_EQ(text->m_sharedMaterial, nullptr);
        EXPECT_EQ(text->m_isRichText, e.markup);
    }
}

TEST_F(AppSceneWriterTest, MalformedRichTextsAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* statement;
        const char* error;
    };
    const Case cases[] = {
        {"richtext Home/Title 24 9 1 1 1 1 \"x\"", "x.scene line 6: an alignment is 0 to 8: 9"},
        {"richtext Home/Title 24 -1 1 1 1 1 \"x\"", "x.scene line 6: an alignment is 0 to 8: -1"},
        {"richtext Home/Title 0 4 1 1 1 1 \"x\"", "x.scene line 6: a size is above 0: 0"},
        {"richtext Home/Title big 4 1 1 1 1 \"x\"", "x.scene line 6: not a number: big"},
        {"richtext Home/Title 24 4 1 1 1 1 x", "x.scene line 6: a text is quoted"},
        {"richtext Home/Title 24 4 1 1 1 1 \"x\" bold", "x.scene line 6: after the text only markup and font \"NAME\", once each: bold"},
        {"richtext Home/Title 24 4 1 1 1 1 \"x\" \"markup\"", "x.scene line 6: after the text only markup and font \"NAME\", once each: markup"},
        {"richtext Home/Title 24 4 1 1 1 1 \"x\" markup markup", "x.scene line 6: after the text only markup and font \"NAME\", once each: markup"},
        {"richtext Home/Title 24 4 1 1 1", "x.scene line 6: richtext takes 8 to 11 words, not 6"},
        {"richtext Home/Title 24 4 1 1 1 1 \"x\" markup font \"F\" bold", "x.scene line 6: richtext takes 8 to 11 words, not 12"},
        {"richtext Home/None 24 4 1 1 1 1 \"x\"", "x.scene line 6: no object Home/None"},
        {"set Home/B Button m_TargetGraphic @Home/Title:ScrivaneUGUI", "x.scene line 6: no ScrivaneUGUI on Home/Title"},
        // A rich text in a legacy text's field, and the other way round.
        {"richtext Home/Title 24 4 1 1 1 1 \"x\"\ncomponent Home PointAvgManager\nset Home PointAvgManager countText @Home/Title:ScrivaneUGUI",
         "x.scene line 8: @Home/Title:ScrivaneUGUI is not a VorlaEngine.UI.Text"},
        {"component Home HomeManager\nset Home HomeManager cardTitles @Home/B:Button", "x.scene line 7: @Home/B:Button is not a Scrivo.SCV_Text"},
    };
    // Every case builds the whole screen anew, with an `error` of its own so no earlier message
    // can match.
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Build(std::string(kScreen) + c.statement + "\n", error)) << c.statement;
        EXPECT_EQ(error, c.error) << c.statement;
    }
    std::string error;
    // The legacy `text` statement is well formed here; it is refused because the fonts passed by
    // default hold no built-in font.
    EXPECT_FALSE(Build(std::string(kScreen) + "text Home/Title 24 4 1 1 1 1 \"x\"\n", error));
    EXPECT_EQ(error, "x.scene line 6: no built-in font for text");
}

TEST_F(AppSceneWriterTest, ARichTextsFontThatNamesNoBuiltFontAssetIsRefusedWithItsLine)
{
    MonoBehaviour* regular = Asset("SCV_FontAsset", "DejaVuSans SDF");
    MonoBehaviour* sheet = Asset("SCV_StyleSheet", "Default Style Sheet");
    ASSERT_NE(regular, nullptr);
    ASSERT_NE(sheet, nullptr);
    appscene::SceneFonts fonts;
    // The style sheet is offered as a font on purpose: its name is found, so the refusal has to
    // come from its class.
    fonts.richText = {regular, sheet};
    struct Case
    {
        const char* words;   // after the text
        const char* error;
    };
    // Names must match in full and in case: neither "DejaVuSans" nor the lower-case form finds
    // "DejaVuSans SDF". The word after `font` has to be quoted, so `font markup` is not read as a
    // font called markup. A second `font` is refused as a repeat before its missing name is looked
    // at.
    const Case cases[] = {
        {"font \"DejaVuSans\"", "x.scene line 6: no built font asset \"DejaVuSans\""},
        {"font \"dejavusans sdf\"", "x.scene line 6: no built font asset \"dejavusans sdf\""},
        {"font \"\"", "x.scene line 6: no built font asset \"\""},
        {"font", "x.scene line 6: a font is named in quotes after font"},
        {"font markup", "x.scene line 6: a font is named in quotes after font"},
        {"font DejaVuSans", "x.scene line 6: a font is named in quotes after font"},
        {"\"font\" \"DejaVuSans SDF\"", "x.scene line 6: after the text only markup and font \"NAME\", once each: font"},
        {"font \"DejaVuSans SDF\" font", "x.scene line 6: after the text only markup and font \"NAME\", once each: font"},
        // A script asset of another class is no font.
        {"font \"Default Style Sheet\"", "x.scene line 6: \"Default Style Sheet\" is not a font asset"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_FALSE(Build(std::string(kScreen) + "richtext Home/Title 24 4 1 1 1 1 \"x\" " + c.words + "\n", error, fonts)) << c.words;
        EXPECT_EQ(error, c.error) << c.words;
    }
    // Without built font assets, any font is unknown.
    std::string error;
    // The same statement is accepted in substance above; without the fonts argument the list is
    // empty, and the message is the one for an unknown name.
    EXPECT_FALSE(Build(std::string(kScreen) + "richtext Home/Title 24 4 1 1 1 1 \"x\" font \"DejaVuSans SDF\"\n", error));
    EXPECT_EQ(error, "x.scene line 6: no built font asset \"DejaVuSans SDF\"");
}
} // namespace
