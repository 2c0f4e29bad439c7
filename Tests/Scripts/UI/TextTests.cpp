// Texts without a font on a real canvas: what their setters mark dirty, the
// generation settings they build, the anchor pivots and the clamps of their
// stored sizes. Texts with fonts run in the whole-player text test.
#include "Scripts/UI/Text.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <string>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Collects, in one string, which dirty callbacks a text fires and in what order, and checks the
// settings, pivots and size clamps that need no font. The three functions below become static
// methods of a script class; the fixture wraps them in delegates and registers them on each new
// text. Dirtied() returns the string and empties it, so each check sees only what happened since
// the one before. The fixture runs the pending canvas updates before it starts listening, which
// keeps the work of creating the text out of the record.
std::string s_Dirty;
void LayoutDirtied() { s_Dirty += "layout "; }
void VerticesDirtied() { s_Dirty += "vertices "; }
void MaterialDirtied() { s_Dirty += "material "; }

const DravikMethodDefinition kListenerMethods[] = {
    {"Layout", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&LayoutDirtied>},
    {"Vertices", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&VerticesDirtied>},
    {"Material", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&MaterialDirtied>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"TextTests", "DirtyListener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

struct TextTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    GameObject* textObject = nullptr;
    TextScript* text = nullptr;

    void SetUp() override
    {
        // Paired with CleanupBatchDelete in TearDown, which comes last there, after the objects
        // are destroyed and the registry has run.
        InitializeBatchDelete();
        EnsureUIClasses();
        canvasObject = &NewUIObject("canvas");
        canvas = static_cast<UI::Canvas*>(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()));
        ASSERT_NE(canvas, nullptr);
        textObject = &NewUIObject("text", canvasObject);
        text = reinterpret_cast<TextScript*>(AddScript(*textObject, UIClass("Text")));
        ASSERT_NE(text, nullptr);
        // Creating the text marks it dirty. Running the registry now uses up that work, so the
        // first setter in a test starts from a settled text.
        Settle();
        Listen();
    }
    void TearDown() override
    {
        DestroyNow(*canvasObject);
        // The registry is reached through a shared instance, so whatever the destruction left
        // queued is dealt with before the next test.
        Settle();
        CleanupBatchDelete();
    }
    static void Settle() { CanvasUpdateRegistryPerformUpdate(CanvasUpdateRegistryInstance()); }
    void Listen()
    {
        // SetUp runs for every test, but the class can be added to its image once, which the
        // static initialiser ensures.
        static const bool registered = dravik_image_add_classes(dravik_image_register("TextTests.dll"), kListenerClasses);
        (void)registered;
        DravikClass* listener = dravik_class_from_name(dravik_image_loaded("TextTests.dll"), "TextTests", "DirtyListener");
        DravikClass* action = dravik_class_from_type(dravik_type_from_name("VorlaEngine.Events.VorlaAction", nullptr));
        const char* const kinds[][2] = {{"RegisterDirtyLayoutCallback", "Layout"},
                                        {"RegisterDirtyVerticesCallback", "Vertices"},
                                        {"RegisterDirtyMaterialCallback", "Material"}};
        for (const auto& kind : kinds)
        {
            // The listeners are static methods, so the delegate has no target object; the 0 asks
            // for the overload without parameters.
            DravikObject* handler = dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(listener, kind[1], 0));
            // The register methods are looked up on the Graphic class, though the object they are
            // called on is the text.
            Call(UIClass("Graphic"), kind[0], text, {handler});
        }
        s_Dirty.clear();
    }
    std::string Dirtied()
    {
        std::string out = s_Dirty;
        s_Dirty.clear();
        return out;
    }
    UI::Canvas* canvas = nullptr;
};

TEST_F(TextTest, SettersMarkOnlyOnAChangeAndAnEmptyTextOnlyItsVertices)
{
    TextSetText(text, dravik_string_new("Vorla"));
    // The comparison covers the order as well as the set of callbacks: vertices first, then
    // layout.
    EXPECT_EQ(Dirtied(), "vertices layout ");
    TextSetText(text, dravik_string_new("Vorla"));
    EXPECT_EQ(Dirtied(), "") << "the same text";
    TextSetText(text, nullptr);
    EXPECT_EQ(Dirtied(), "vertices ") << "none into a text";
    // Null is stored as an empty string, which is why setting "" afterwards counts as no change.
    EXPECT_EQ(dravik_string_length(text->m_Text), 0);
    TextSetText(text, dravik_string_new(""));
    EXPECT_EQ(Dirtied(), "") << "none into none";

    TextSetFontSize(text, 14);
    TextSetAlignment(text, 0);
    EXPECT_EQ(Dirtied(), "") << "the values they have";
    TextSetFontSize(text, 20);
    EXPECT_EQ(Dirtied(), "vertices layout ");
    bool byGeometry = true;
    Call(UIClass("Text"), "set_alignByGeometry", text, {&byGeometry});
    // Aligning by geometry moves the glyphs but leaves the layout alone, unlike the font size
    // above.
    EXPECT_EQ(Dirtied(), "vertices ");
}

TEST_F(TextTest, WithoutAFontTheSettingsCarryNoSizesAndTheCanvasScale)
{
    canvas->SetScaleFactor(2.0f);
    // These fields are written directly, past the setters, so that the settings are built from
    // known data without any dirty marking.
    text->m_FontData->m_FontSize = 16;
    text->m_FontData->m_BestFit = true;
    text->m_FontData->m_Alignment = 7;
    const TextGenerationSettingsScript s = TextGetGenerationSettings(text, {120.0f, 30.0f});
    EXPECT_EQ(s.fontSize, 0);
    EXPECT_EQ(s.resizeTextMinSize, 0);
    EXPECT_EQ(s.resizeTextMaxSize, 0);
    EXPECT_TRUE(s.resizeTextForBestFit) << "copied always";
    EXPECT_EQ(s.scaleFactor, 2.0f) << "no font: the canvas's scale";
    // Anchor 7 is the middle of the bottom row, which also gives the pivot x of 0.5 checked below.
    EXPECT_EQ(s.anchor, 7);
    EXPECT_EQ(s.extents.x, 120.0f);
    EXPECT_EQ(s.pivot.x, 0.5f);
    EXPECT_TRUE(s.richText);
    EXPECT_FALSE(s.updateBounds);

    // Without a parent the text has no canvas above it, so the scale of 2 no longer applies and
    // the fallback of 1 is read.
    static_cast<Transform*>(textObject->QueryComponent<Transform>())->SetParent(nullptr, Transform::kSetParentKeepLocalPose);
    EXPECT_EQ(TextPixelsPerUnit(text), 1.0f) << "outside a canvas";
}

TEST_F(TextTest, AnchorsHaveTheirPivotsAndStoredSizesAreClampedOnLoad)
{
    // Anchors run row by row from the top left: the column is anchor % 3 and the row anchor / 3.
    // Anchor 5 is column 2 of row 1, so {1, 0.5}. The tenth entry lies outside the nine anchors
    // and gives {0, 0}.
    const float pivots[10][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}, {0, 0}};
    for (int anchor = 0; anchor < 10; ++anchor)
    {
        const Vector2Script p = TextGetTextAnchorPivot(anchor);
        EXPECT_EQ(p.x, pivots[anchor][0]) << anchor;
        EXPECT_EQ(p.y, pivots[anchor][1]) << anchor;
    }

    struct Case
    {
        int32_t size, min, max;
        int32_t loadedSize, loadedMin, loadedMax;
    };
    // The size is held to 0 .. 300 first, then the minimum to 0 .. size and the maximum to size ..
    // 300. For {500, 10, 40} the size becomes 300, which lifts the maximum from 40 to 300; for
    // {14, 20, 40} the minimum drops to 14.
    const Case cases[] = {
        {500, 10, 40, 300, 10, 300}, {14, 20, 40, 14, 14, 40}, {14, 10, 5, 14, 10, 14}, {-3, -1, 400, 0, 0, 300},
    };
    for (const Case& c : cases)
    {
        FontDataScript* data = text->m_FontData;
        data->m_FontSize = c.size;
        data->m_MinSize = c.min;
        data->m_MaxSize = c.max;
        FontDataOnAfterDeserialize(data);
        EXPECT_EQ(data->m_FontSize, c.loadedSize) << c.size;
        EXPECT_EQ(data->m_MinSize, c.loadedMin) << c.size;
        EXPECT_EQ(data->m_MaxSize, c.loadedMax) << c.size;
    }
}

TEST(TextClassTest, ItsFieldsAreKnownToScriptsUnderTheirOwnNames)
{
    EnsureUIClasses();
    DravikClass* klass = UIClass("Text");
    // Fields are looked up by these exact strings, so renaming one in the class definition fails
    // here, and the message names the field.
    for (const char* name : {"m_FontData", "m_Text", "m_CachedGenerator", "m_CachedLayoutGenerator", "m_SuppressFontRebuild", "m_QuadVerts"})
        EXPECT_NE(dravik_class_get_field_from_name(klass, name), nullptr) << name;
}
} // namespace
