// The package's ready-made scrollbar, input field and dropdown: the trees'
// names, rectangles and anchors, their colours and wiring, the dropdown's
// options and list, layers, and the script class with a sprite record.
#include "Scripts/RichText/Controls/DefaultControls.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/Controls/Dropdown.h"
#include "Scripts/RichText/Controls/InputField.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/RectMask2D.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/ScrollRect.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Toggle.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/RichTextControls/ControlsTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <optional>
#include <string>
#include <vector>

using namespace ControlsTests;
using namespace Scrivo;
using namespace VorlaEngineScripts;
using UIScripts::GraphicScript;
using UIScripts::ImageScript;

namespace
{
// The method is looked up on the object's own runtime class, not on the pointer's static type,
// which is why a void pointer is enough here.
UITests::Outcome CallOn(void* target, const char* name, std::vector<void*> arguments = {})
{
    return UITests::Call(dravik_object_get_class(static_cast<DravikObject*>(target)), name, target, std::move(arguments));
}

// Fixture for trees made by the default creators. Tests pass a new root through Kept, then reach
// its parts by child index with At, so the order of children is part of what they check.
struct RichTextDefaultControlsTest : ControlsTest
{
    // Value-initialised, so the creators get a record without sprites.
    DefaultControlsResourcesScript none{};
    // The native halves of what NewSprite makes, kept with sprites in front of textures. TearDown
    // destroys them in that order.
    std::vector<Object*> natives;
    // The trees' texts have no font here: their warnings stay off the
    // output, and nothing else may be logged.
    LogCapture log;

    // The log is read before the base teardown, so what that teardown logs is not judged here. The
    // natives go last, once the canvas and the trees showing the sprites have been torn down.
    void TearDown() override
    {
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_TRUE(line.channel == LogType_Warning && line.text.find("no font asset") != std::string::npos) << line.text;
        ControlsTest::TearDown();
        for (Object* object : natives)
            DestroySingleObject(object);
    }

    // Each created tree goes under the canvas, which the fixture destroys.
    GameObjectScript* Kept(GameObjectScript* root)
    {
        auto* canvas = reinterpret_cast<TransformScript*>(Scripting::ScriptingWrapperFor(canvasObject->QueryComponent<Transform>()));
        TransformSetParent(GetTransform(root), canvas, false);
        // Handing the root back lets a creator call be wrapped in place, as in
        // Kept(DefaultControlsCreateScrollbar(none)).
        return root;
    }
    static GameObjectScript* Child(GameObjectScript* go, int32_t index)
    {
        // An index past the last child gives null instead of reaching TransformGetChild. The
        // object itself must not be null, so At and CheckTree test it before each step down.
        TransformScript* transform = GetTransform(go);
        return index < TransformChildCount(transform) ? GetGameObject(reinterpret_cast<ComponentScript*>(TransformGetChild(transform, index)))
                                                      : nullptr;
    }
    // The object down a path of child indices.
    static GameObjectScript* At(GameObjectScript* root, std::initializer_list<int32_t> path)
    {
        // An empty path gives the root. Once a step finds no child, go stays null and the
        // remaining indices are skipped. For example {2, 0} takes the third child of the root and
        // then that child's first child.
        GameObjectScript* go = root;
        for (int32_t index : path)
            if (go != nullptr)
                go = Child(go, index);
        return go;
    }
    static std::string Name(GameObjectScript* go) { return dravik_string_to_utf8(GetName(&go->base)); }
    // Reads the layer through the script getter, whose integer result comes back boxed and has to
    // be unboxed.
    static int32_t Layer(GameObjectScript* go)
    {
        DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(go)), "get_layer", 0);
        return *static_cast<int32_t*>(dravik_object_unbox(dravik_runtime_invoke(m, reinterpret_cast<DravikObject*>(go), nullptr, nullptr)));
    }
    // The cast is unchecked: it holds for objects whose transform is a RectTransform, as the
    // objects of these trees are laid out with rectangles.
    static RectTransformScript* RectOfObject(GameObjectScript* go) { return reinterpret_cast<RectTransformScript*>(GetTransform(go)); }
    static std::vector<float> Vector(GameObjectScript* go, const char* getter)
    {
        DravikObject* boxed = CallOn(RectOfObject(go), getter).result;
        // A getter that yields nothing gives a pair of -1e9, which no expected row contains, so
        // the failure shows up as a mismatch instead of a null dereference.
        const Vector2Script v = boxed != nullptr ? *static_cast<Vector2Script*>(dravik_object_unbox(boxed)) : Vector2Script{-1e9f, -1e9f};
        return {v.x, v.y};
    }
    static std::vector<float> Channels(ColorScript c) { return {c.r, c.g, c.b, c.a}; }
    // The pointer is reinterpreted without a check, so it must be non-null and point to a script
    // whose layout starts with GraphicScript, such as an image.
    static ColorScript ColourOf(void* graphic) { return static_cast<GraphicScript*>(graphic)->m_Color; }
    // The marker "(none)" keeps a missing text or string apart from an empty one. The input field
    // test relies on this when it expects an empty string.
    static std::string TextOf(TextScript* text) { return text != nullptr && text->m_text != nullptr ? dravik_string_to_utf8(text->m_text) : "(none)"; }
    static TextScript* RichTextOf(GameObjectScript* go)
    {
        // The null test comes before the address of the base is taken, so a missing component
        // comes out as a plain null.
        auto* text = GetComponent<ScrivaneUGUIScript>(go);
        return text != nullptr ? &text->base : nullptr;
    }
    // Walks depth first, a parent ahead of its children, and appends without clearing, so the
    // caller passes an empty vector to get one tree. Activity is not looked at, which is how
    // inactive branches get into the list.
    static void Collect(GameObjectScript* go, std::vector<GameObjectScript*>& all)
    {
        all.push_back(go);
        for (int32_t i = 0; i < TransformChildCount(GetTransform(go)); ++i)
            Collect(Child(go, i), all);
    }

    // Makes a 4 by 4 texture and a sprite whose rectangle covers all of it. Each call gives a new
    // sprite, so tests can tell sprites apart by pointer.
    VorlaEngineScripts::SpriteScript* NewSprite()
    {
        auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
        Texture2DConstruct(texture, 4, 4);
        RectScript rect{0, 0, 4, 4};
        Vector2Script pivot{0.5f, 0.5f};
        Vector4Script border{};
        // The binding is named by its full signature, and the arguments have to follow that list
        // in order and type. The rectangle, pivot and border go by address where the signature has
        // a reference, and the casts give the plain integers their declared widths.
        auto* sprite = VORLA_INTERNAL_CALL(VorlaEngineScripts::SpriteScript*,
                                           "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,"
                                           "VorlaEngine.Vector2&,System.Single,System.UInt32,VorlaEngine.SpriteMeshType,"
                                           "VorlaEngine.Vector4&,System.Boolean)",
                                           texture, &rect, &pivot, 100.0f, uint32_t(0), int32_t(0), &border, false);
        // Sprites enter at the front and textures at the back, so a texture is destroyed after the
        // sprites that use it. Two calls leave sprite 2, sprite 1, texture 1, texture 2.
        natives.insert(natives.begin(), static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(sprite))));
        natives.push_back(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture))));
        return sprite;
    }
    // Through the script class, as a script calls it.
    GameObjectScript* Create(const char* creator, DefaultControlsResourcesScript& resources)
    {
        // The 1 is the parameter count, so a creator that is missing or takes another number of
        // arguments gives null, which the calling test asserts on.
        DravikMethod* method = dravik_class_get_method_from_name(RichTextClass("SCV_DefaultControls"), creator, 1);
        if (method == nullptr)
            return nullptr;
        // The record is a value type, so the invoke takes its address rather than an object
        // reference.
        void* arguments[] = {&resources};
        DravikObject* exception = nullptr;
        auto* root = reinterpret_cast<GameObjectScript*>(dravik_runtime_invoke(method, nullptr, arguments, &exception));
        // A thrown exception is turned into null as well, so callers have one failure value to
        // test.
        return exception == nullptr ? root : nullptr;
    }
    static VorlaEngineScripts::SpriteScript* SpriteOf(GameObjectScript* go)
    {
        // A missing object, a missing image and an image without a sprite all give null.
        auto* image = go != nullptr ? GetComponent<ImageScript>(go) : nullptr;
        return image != nullptr ? image->m_Sprite : nullptr;
    }
};

// One object of a created tree: where it lies (child indices from the root),
// its name and its rectangle as the creators lay it out. Rows given by
// offsets check offsetMin and offsetMax, the others size delta and, when
// given, anchored position. A scrollbar drives its handle's anchors itself,
// so handle rows give none.
struct RectRow
{
    // An empty path names the root itself.
    std::vector<int32_t> path;
    const char* name;
    // An empty anchorMin leaves both anchors unchecked. The pivot has no such exemption and must
    // be given in each row.
    std::vector<float> anchorMin, anchorMax, pivot;
    // In a size row an empty second list leaves the position unchecked. An offsets row needs both
    // lists, since both are compared.
    std::vector<float> first, second;   // size delta and anchored position, or offsetMin and offsetMax
    bool offsets = false;
};

// Checks the rows one after the other, each walked afresh from the root. A missing object ends the
// check of this tree, because the fatal assertion returns from this function, but the calling test
// goes on to its next tree.
void CheckTree(GameObjectScript* root, const std::vector<RectRow>& rows, const char* tree)
{
    for (const RectRow& row : rows)
    {
        GameObjectScript* go = root;
        for (int32_t index : row.path)
            go = go != nullptr ? RichTextDefaultControlsTest::Child(go, index) : nullptr;
        ASSERT_NE(go, nullptr) << tree << ": " << row.name;
        // Puts the tree and object name into the failure messages of the checks below, which
        // otherwise show bare vectors.
        SCOPED_TRACE(std::string(tree) + ": " + row.name);
        EXPECT_EQ(RichTextDefaultControlsTest::Name(go), row.name);
        if (!row.anchorMin.empty())
        {
            EXPECT_EQ(RichTextDefaultControlsTest::Vector(go, "get_anchorMin"), row.anchorMin);
            EXPECT_EQ(RichTextDefaultControlsTest::Vector(go, "get_anchorMax"), row.anchorMax);
        }
        const std::vector<float> pivot = RichTextDefaultControlsTest::Vector(go, "get_pivot");
        EXPECT_EQ(pivot, row.pivot);
        const std::vector<float> size = RichTextDefaultControlsTest::Vector(go, "get_sizeDelta");
        if (row.offsets)
        {
            // offsetMin = anchoredPosition - sizeDelta * pivot; offsetMax = offsetMin + sizeDelta.
            const std::vector<float> position = RichTextDefaultControlsTest::Vector(go, "get_anchoredPosition");
            // For the input field's text area the size delta is (-20, -13), the pivot one half and
            // the position (0, -0.5). That gives offsetMin (0 + 10, -0.5 + 6.5) = (10, 6), and
            // adding the size gives offsetMax (-10, -7), as in its row.
            const std::vector<float> offsetMin{position[0] - size[0] * pivot[0], position[1] - size[1] * pivot[1]};
            EXPECT_EQ(offsetMin, row.first);
            EXPECT_EQ((std::vector<float>{offsetMin[0] + size[0], offsetMin[1] + size[1]}), row.second);
        }
        else
        {
            EXPECT_EQ(size, row.first);
            if (!row.second.empty())
            {
                EXPECT_EQ(RichTextDefaultControlsTest::Vector(go, "get_anchoredPosition"), row.second);
            }
        }
    }
}

const std::vector<float> kZero{0, 0}, kOne{1, 1}, kHalf{0.5f, 0.5f};

// The rows are written as plain numbers and compared exactly, so a changed margin or anchor in a
// creator has to be changed here too. No sprites are passed, as they play no part in the layout
// checks.
TEST_F(RichTextDefaultControlsTest, EachTreeHasItsNamesRectanglesAndAnchors)
{
    // The sliding area is the 160 by 20 bar less 20 each way, so 140 by 0. The handle's size delta
    // of 20 by 20 is added on top of whatever its anchors span, which restores the lost height.
    CheckTree(Kept(DefaultControlsCreateScrollbar(none)),
              {
                  {{}, kDefaultScrollbarName, kHalf, kHalf, kHalf, {160, 20}, kZero},
                  {{0}, kDefaultSlidingAreaName, kZero, kOne, kHalf, {-20, -20}, kZero},
                  {{0, 0}, kDefaultHandleName, {}, {}, kHalf, {20, 20}, kZero},
              },
              "scrollbar");
    // The placeholder and the text both fill the text area with zero offsets, so they overlap
    // exactly and the margins belong to the area alone.
    CheckTree(Kept(DefaultControlsCreateInputField(none)),
              {
                  {{}, kDefaultInputFieldName, kHalf, kHalf, kHalf, {160, 30}, kZero},
                  {{0}, kDefaultTextAreaName, kZero, kOne, kHalf, {10, 6}, {-10, -7}, true},
                  {{0, 0}, kDefaultPlaceholderName, kZero, kOne, kHalf, kZero, kZero, true},
                  {{0, 1}, kDefaultTextName, kZero, kOne, kHalf, kZero, kZero, true},
              },
              "input field");
    // The numbers fit together. The arrow is 20 wide and centred 15 from the right edge, so it
    // starts 25 in, where the label ends. The template's top edge sits 2 above the dropdown's
    // bottom edge, and it hangs 150 down from there. The checkmark covers the item's first 20
    // units, and the item label starts at 20. The content is 28 high around an item of 20.
    CheckTree(Kept(DefaultControlsCreateDropdown(none)),
              {
                  {{}, kDefaultDropdownName, kHalf, kHalf, kHalf, {160, 30}, kZero},
                  {{0}, kDefaultLabelName, kZero, kOne, kHalf, {10, 6}, {-25, -7}, true},
                  {{1}, kDefaultArrowName, {1, 0.5f}, {1, 0.5f}, kHalf, {20, 20}, {-15, 0}},
                  {{2}, kDefaultTemplateName, kZero, {1, 0}, {0.5f, 1}, {0, 150}, {0, 2}},
                  {{2, 0}, kDefaultViewportName, kZero, kOne, {0, 1}, {-18, 0}, {}},
                  {{2, 0, 0}, kDefaultContentName, {0, 1}, kOne, {0.5f, 1}, {0, 28}, kZero},
                  {{2, 0, 0, 0}, kDefaultItemName, {0, 0.5f}, {1, 0.5f}, kHalf, {0, 20}, {}},
                  {{2, 0, 0, 0, 0}, kDefaultItemBackgroundName, kZero, kOne, kHalf, kZero, {}},
                  {{2, 0, 0, 0, 1}, kDefaultItemCheckmarkName, {0, 0.5f}, {0, 0.5f}, kHalf, {20, 20}, {10, 0}},
                  {{2, 0, 0, 0, 2}, kDefaultItemLabelName, kZero, kOne, kHalf, {20, 1}, {-10, -2}, true},
                  // The bar's axes swapped with its direction: 20 wide down the template's right edge.
                  {{2, 1}, kDefaultScrollbarName, {1, 0}, kOne, kOne, {20, 0}, {}},
                  {{2, 1, 0}, kDefaultSlidingAreaName, kZero, kOne, kHalf, {-20, -20}, {}},
                  {{2, 1, 0, 0}, kDefaultHandleName, {}, {}, kHalf, {20, 20}, {}},
              },
              "dropdown");
}

TEST_F(RichTextDefaultControlsTest, SelectablesTakeTheThreeGreysAndKeepTheirOtherColours)
{
    // The reference for the settings that the creators are expected to leave alone.
    const UIScripts::ColorBlockScript defaults = UIScripts::DefaultColorBlock();
    GameObjectScript* scrollbarRoot = Kept(DefaultControlsCreateScrollbar(none));
    GameObjectScript* fieldRoot = Kept(DefaultControlsCreateInputField(none));
    GameObjectScript* dropdownRoot = Kept(DefaultControlsCreateDropdown(none));
    auto* scrollbar = GetComponent<UIScripts::ScrollbarScript>(scrollbarRoot);
    auto* field = GetComponent<InputFieldScript>(fieldRoot);
    auto* dropdown = GetComponent<DropdownScript>(dropdownRoot);
    ASSERT_NE(scrollbar, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(dropdown, nullptr);
    // The three scripts share a selectable part as their base, so one loop can check them all
    // through its address.
    for (UIScripts::SelectableScript* selectable : {&scrollbar->base, &field->base, &dropdown->base})
    {
        const UIScripts::ColorBlockScript& colors = selectable->m_Colors;
        EXPECT_EQ(Channels(colors.m_HighlightedColor), (std::vector<float>{0.882f, 0.882f, 0.882f, 1}));
        EXPECT_EQ(Channels(colors.m_PressedColor), (std::vector<float>{0.698f, 0.698f, 0.698f, 1}));
        EXPECT_EQ(Channels(colors.m_DisabledColor), (std::vector<float>{0.521f, 0.521f, 0.521f, 1}));
        // The normal colour, the multiplier and the fade time are compared with the default block
        // rather than with numbers, so these checks follow a change of the defaults.
        EXPECT_EQ(Channels(colors.m_NormalColor), Channels(defaults.m_NormalColor));
        EXPECT_EQ(colors.m_ColorMultiplier, defaults.m_ColorMultiplier);
        EXPECT_EQ(colors.m_FadeDuration, defaults.m_FadeDuration);
    }
    // The scrollbar drives its handle.
    GameObjectScript* handle = At(scrollbarRoot, {0, 0});
    // Pointers are compared here, so the bar must refer to this very handle and its image, not to
    // an equal one.
    EXPECT_EQ(scrollbar->m_HandleRect, RectOfObject(handle));
    EXPECT_EQ(scrollbar->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(handle)));
    for (GameObjectScript* go : {scrollbarRoot, handle})
    {
        ImageScript* image = GetComponent<ImageScript>(go);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->m_Type, 1) << Name(go) << " is sliced";
        EXPECT_EQ(Channels(ColourOf(image)), (std::vector<float>{1, 1, 1, 1}));
    }
}

TEST_F(RichTextDefaultControlsTest, TheInputFieldsPlaceholderIsTheTextsColourAtHalfItsAlpha)
{
    GameObjectScript* root = Kept(DefaultControlsCreateInputField(none));
    auto* field = GetComponent<InputFieldScript>(root);
    ASSERT_NE(field, nullptr);
    // The text area is the root's child, and inside it the placeholder comes first and the text
    // second.
    GameObjectScript* textArea = At(root, {0});
    TextScript* placeholder = RichTextOf(At(root, {0, 0}));
    TextScript* text = RichTextOf(At(root, {0, 1}));
    ASSERT_NE(placeholder, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(GetComponent<UIScripts::RectMask2DScript>(textArea), nullptr) << "the text area clips";

    // Written as a division so that the exact float comparison holds; a rounded literal such as
    // 0.196 would not match.
    const float grey = 50.0f / 255.0f;
    EXPECT_EQ(Channels(text->m_fontColor), (std::vector<float>{grey, grey, grey, 1}));
    EXPECT_EQ(Channels(placeholder->m_fontColor), (std::vector<float>{grey, grey, grey, 0.5f}));
    EXPECT_EQ(TextOf(placeholder), kDefaultPlaceholderText);
    EXPECT_EQ(placeholder->m_fontStyle, 2) << "italic";
    EXPECT_EQ(TextOf(text), "");
    // One row of expected settings. The what member names the row in failure messages.
    struct Setting
    {
        const char* what;
        TextScript* text;
        bool wrapping, padding;
        float size;
    };
    // Both texts get the same settings, so that typed text looks like the placeholder it replaces:
    // no wrapping, extra padding and size 14.
    for (const Setting& s : {Setting{"text", text, false, true, 14}, Setting{"placeholder", placeholder, false, true, 14}})
    {
        EXPECT_EQ(s.text->m_enableWordWrapping, s.wrapping) << s.what;
        EXPECT_EQ(s.text->m_enableExtraPadding, s.padding) << s.what;
        EXPECT_EQ(s.text->m_fontSize, s.size) << s.what;
    }
    EXPECT_TRUE(text->m_isRichText);

    // The field has to point into its own tree: the viewport is the clipping area, and the text
    // component and the placeholder are the two texts below it.
    EXPECT_EQ(field->m_TextViewport, RectOfObject(textArea));
    EXPECT_EQ(field->m_TextComponent, text);
    EXPECT_EQ(field->m_Placeholder, reinterpret_cast<GraphicScript*>(placeholder));
    EXPECT_EQ(field->m_GlobalFontAsset, text->m_fontAsset);
    EXPECT_EQ(SpriteOf(root), nullptr) << "a record without sprites gives images without them";
}

TEST_F(RichTextDefaultControlsTest, ANewDropdownShowsTheFirstOfThreeOptionsAndOpensOnThreeItems)
{
    GameObjectScript* root = Kept(DefaultControlsCreateDropdown(none));
    auto* dropdown = GetComponent<DropdownScript>(root);
    ASSERT_NE(dropdown, nullptr);
    GameObjectScript* templateObject = At(root, {2});
    // The path runs template, viewport, content, item, matching the row {2, 0, 0, 0} of the layout
    // test.
    GameObjectScript* item = At(root, {2, 0, 0, 0});

    ASSERT_EQ(DropdownOptionCount(dropdown), 3);
    EXPECT_EQ(dropdown->m_Value, 0);
    // TextOf accepts null, so these two comparisons can run before the texts are known to exist.
    EXPECT_EQ(TextOf(dropdown->m_CaptionText), kDefaultDropdownOptions[0]);
    EXPECT_EQ(TextOf(dropdown->m_ItemText), kDefaultDropdownOptions[0]);
    EXPECT_FALSE(GetActiveSelf(templateObject)) << "the template is left inactive";
    EXPECT_EQ(dropdown->m_Template, RectOfObject(templateObject));
    ASSERT_EQ(dropdown->m_CaptionText, RichTextOf(At(root, {0})));
    ASSERT_EQ(dropdown->m_ItemText, RichTextOf(At(item, {2})));
    // Two nulls would count as equal in the comparisons above, so the texts are tested on their
    // own before they are dereferenced below.
    ASSERT_NE(dropdown->m_CaptionText, nullptr);
    ASSERT_NE(dropdown->m_ItemText, nullptr);
    EXPECT_EQ(dropdown->m_CaptionText->m_textAlignment, 513);
    EXPECT_EQ(dropdown->m_ItemText->m_textAlignment, 513);
    EXPECT_EQ(Channels(dropdown->m_CaptionText->m_fontColor), Channels(kDefaultTextColor));
    EXPECT_EQ(dropdown->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(root)));

    auto* itemToggle = GetComponent<UIScripts::ToggleScript>(item);
    ASSERT_NE(itemToggle, nullptr);
    EXPECT_TRUE(itemToggle->m_IsOn);
    // The item's children are the background, the checkmark and the label, in that order. The
    // toggle's target graphic is the background, and its own graphic is the checkmark.
    EXPECT_EQ(itemToggle->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(At(item, {0}))));
    EXPECT_EQ(itemToggle->graphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(At(item, {1}))));
    const float light = 245.0f / 255.0f;
    EXPECT_EQ(Channels(ColourOf(GetComponent<ImageScript>(At(item, {0})))), (std::vector<float>{light, light, light, 1}));

    auto* scroll = GetComponent<UIScripts::ScrollRectScript>(templateObject);
    // The bar is the template's second child, after the viewport, and the content lies inside the
    // viewport.
    auto* bar = GetComponent<UIScripts::ScrollbarScript>(At(templateObject, {1}));
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_Direction, UIScripts::kScrollbarBottomToTop);
    EXPECT_EQ(scroll->m_Content, RectOfObject(At(templateObject, {0, 0})));
    EXPECT_EQ(scroll->m_Viewport, RectOfObject(At(templateObject, {0})));
    EXPECT_EQ(scroll->m_VerticalScrollbar, bar);
    EXPECT_FALSE(scroll->m_Horizontal);
    EXPECT_EQ(scroll->m_MovementType, UIScripts::kScrollRectClamped);
    EXPECT_EQ(scroll->m_VerticalScrollbarVisibility, UIScripts::kScrollbarAutoHideAndExpandViewport);
    EXPECT_EQ(scroll->m_VerticalScrollbarSpacing, -3.0f);
    auto* mask = GetComponent<UIScripts::MaskScript>(At(templateObject, {0}));
    ASSERT_NE(mask, nullptr);
    // The mask's own image is not to be drawn, although the viewport does carry one with a sprite
    // slot of its own.
    EXPECT_FALSE(mask->m_ShowMaskGraphic);

    // The template is one the dropdown can open: three 20-high items, the first on.
    NewEventSystem();
    DropdownShow(dropdown);
    ASSERT_TRUE(DropdownIsExpanded(dropdown));
    // Fatal, because the loop below reads three elements by index.
    ASSERT_EQ(dravik_list_count(dropdown->m_Items), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        // The list stores references, so the element address points to a slot holding the item
        // pointer, and one more dereference gives the item.
        auto* listed = *static_cast<DropdownItemScript**>(dravik_list_element_addr(dropdown->m_Items, i));
        EXPECT_EQ(TextOf(listed->m_Text), kDefaultDropdownOptions[i]);
        EXPECT_FLOAT_EQ(RectTransformGetSizeDelta(listed->m_RectTransform).y, 20.0f) << i;
        // The value is 0, so the toggle of item 0 is on and those of items 1 and 2 are off.
        EXPECT_EQ(listed->m_Toggle->m_IsOn, i == 0) << i;
    }
}

TEST_F(RichTextDefaultControlsTest, RootsAreUnparentedOnLayerZeroAndAttachingGivesTheWholeTreeTheParentsLayer)
{
    // A scrollbar serves as the parent. It is under the canvas through Kept, so whatever is
    // attached to it later is also below the canvas.
    GameObjectScript* parent = Kept(DefaultControlsCreateScrollbar(none));
    // The setter takes an integer, which is passed by address. The value differs from the 0 that
    // new trees have, so a layer that was not handed down shows.
    int32_t layer = 5;
    CallOn(parent, "set_layer", {&layer});
    // These are not passed through Kept, because having no parent is what is checked first. The
    // loop attaches them to the parent afterwards.
    GameObjectScript* roots[] = {DefaultControlsCreateScrollbar(none), DefaultControlsCreateInputField(none), DefaultControlsCreateDropdown(none)};
    DravikMethod* align = dravik_class_get_method_from_name(RichTextClass("SCV_DefaultControls"), "SetParentAndAlign", 2);
    ASSERT_NE(align, nullptr);
    for (GameObjectScript* root : roots)
    {
        EXPECT_EQ(TransformGetParent(GetTransform(root)), nullptr) << Name(root);
        // Gathered once before attaching, so the same objects are checked for layer 0 and later
        // for layer 5.
        std::vector<GameObjectScript*> all;
        Collect(root, all);
        for (GameObjectScript* go : all)
            EXPECT_EQ(Layer(go), 0) << Name(root) << "/" << Name(go);

        // Both parameters are object references, so the pointers go into the array as they are,
        // unlike the integer layer above. The null case must run first, while the root still has
        // no parent.
        void* noParent[] = {root, nullptr};
        dravik_runtime_invoke(align, nullptr, noParent, nullptr);
        EXPECT_EQ(TransformGetParent(GetTransform(root)), nullptr) << "a null parent leaves the root alone";
        void* arguments[] = {root, parent};
        dravik_runtime_invoke(align, nullptr, arguments, nullptr);
        EXPECT_EQ(TransformGetParent(GetTransform(root)), GetTransform(parent));
        for (GameObjectScript* go : all)
            EXPECT_EQ(Layer(go), 5) << Name(root) << "/" << Name(go) << ", inactive template included";
    }
}

TEST_F(RichTextDefaultControlsTest, ScriptsReachTheCreatorsAndEachSpriteLandsWhereItBelongs)
{
    // Seven different sprites in the record's field order, so one that lands in the wrong place
    // shows up as a different pointer.
    DefaultControlsResourcesScript sprites{NewSprite(), NewSprite(), NewSprite(), NewSprite(), NewSprite(), NewSprite(), NewSprite()};
    GameObjectScript* scrollbar = Create("CreateScrollbar", sprites);
    GameObjectScript* field = Create("CreateInputField", sprites);
    GameObjectScript* dropdown = Create("CreateDropdown", sprites);
    ASSERT_NE(scrollbar, nullptr);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(dropdown, nullptr);
    // Attached after the assertions, since Kept needs a root that exists.
    Kept(scrollbar);
    Kept(field);
    Kept(dropdown);
    // One image of a tree and the sprite expected on it; where names it in failure messages.
    struct Case
    {
        const char* where;
        GameObjectScript* go;
        VorlaEngineScripts::SpriteScript* sprite;
    };
    // Some sprites serve several images: the standard one is on the scrollbar handle, the dropdown
    // and its template, and the background one is on the track and on the list's bar. The item
    // background takes none and shows its plain colour.
    const Case cases[] = {
        {"scrollbar track", scrollbar, sprites.background},
        {"scrollbar handle", At(scrollbar, {0, 0}), sprites.standard},
        {"input field", field, sprites.inputField},
        {"dropdown", dropdown, sprites.standard},
        {"dropdown arrow", At(dropdown, {1}), sprites.dropdown},
        {"dropdown template", At(dropdown, {2}), sprites.standard},
        {"dropdown viewport", At(dropdown, {2, 0}), sprites.mask},
        {"dropdown item checkmark", At(dropdown, {2, 0, 0, 0, 1}), sprites.checkmark},
        {"dropdown item background", At(dropdown, {2, 0, 0, 0, 0}), nullptr},
        {"dropdown list bar", At(dropdown, {2, 1}), sprites.background},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpriteOf(c.go), c.sprite) << c.where;

    DravikClass* controls = RichTextClass("SCV_DefaultControls");
    const auto vector = [&](const char* name) {
        Vector2Script v{};
        // The value is copied into the buffer, so the local's type must match the field's: two
        // floats here, four in the colour reader below.
        dravik_field_static_get_value(dravik_class_get_field_from_name(controls, name), &v);
        return std::vector<float>{v.x, v.y};
    };
    const auto colour = [&](const char* name) {
        ColorScript c{};
        dravik_field_static_get_value(dravik_class_get_field_from_name(controls, name), &c);
        return Channels(c);
    };
    // The same sizes as the root rows of the layout test: 160 by 30 for the input field and
    // dropdown, 160 by 20 for the scrollbar.
    EXPECT_EQ(vector("s_ThickElementSize"), (std::vector<float>{160, 30}));
    EXPECT_EQ(vector("s_ThinElementSize"), (std::vector<float>{160, 20}));
    EXPECT_EQ(colour("s_DefaultSelectableColor"), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(colour("s_TextColor"), (std::vector<float>{50.0f / 255, 50.0f / 255, 50.0f / 255, 1}));
}
} // namespace
