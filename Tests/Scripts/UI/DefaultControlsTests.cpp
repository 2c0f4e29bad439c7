// The ready-made control trees: root sizes, colours, the wiring of the
// children into their widgets (the dropdown's list template and the scroll
// view's bars and viewport among them), a record without sprites, and the
// script class that reaches every creator.
#include "Scripts/UI/DefaultControls.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Dropdown.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"
#include "Scripts/UI/ScrollRect.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Slider.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include <string>
#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
struct DefaultControlsTest : WidgetTest
{
    // Value-initialised, so every sprite in it is null. The tests that use it show that the trees
    // are built and wired without any artwork.
    DefaultControlsResources none{};

    // Each created tree goes under the canvas, which the fixture destroys.
    GameObjectScript* Kept(GameObjectScript* root)
    {
        // The canvas exists as a native object, so its transform is turned into a scripting
        // wrapper before the script-side call. Returning the root lets a creator call be wrapped
        // in Kept and used in the same expression.
        auto* canvas = reinterpret_cast<TransformScript*>(Scripting::ScriptingWrapperFor(canvasObject->QueryComponent<Transform>()));
        TransformSetParent(GetTransform(root), canvas, false);
        return root;
    }

    // Reads the size delta, which is relative to the anchors and not the size on screen. It equals
    // the size where the anchors coincide; across stretched anchors it is the difference from the
    // parent, so it can be zero or negative.
    static std::pair<float, float> Size(GameObjectScript* go)
    {
        const Vector2Script s = RectTransformGetSizeDelta(reinterpret_cast<RectTransformScript*>(GetTransform(go)));
        return {s.x, s.y};
    }
    // Children are found by position, so these tests also fix the order in which the creators add
    // them. The index has to exist; tests check the child count first where a tree is deep.
    static GameObjectScript* Child(GameObjectScript* go, int32_t index)
    {
        return GetGameObject(reinterpret_cast<ComponentScript*>(TransformGetChild(GetTransform(go), index)));
    }
    static std::string Name(GameObjectScript* go) { return dravik_string_to_utf8(GetName(&go->base)); }
    static int32_t Layer(GameObjectScript* go)
    {
        // The layer is read through the script property, whose getter returns a boxed integer that
        // has to be unboxed before use.
        DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(go)), "get_layer", 0);
        return *static_cast<int32_t*>(dravik_object_unbox(dravik_runtime_invoke(m, reinterpret_cast<DravikObject*>(go), nullptr, nullptr)));
    }
    static RectTransformScript* RectOfObject(GameObjectScript* go) { return reinterpret_cast<RectTransformScript*>(GetTransform(go)); }
    static Vector2Script Vector(GameObjectScript* go, const char* getter)
    {
        DravikObject* boxed = CallOn(RectOfObject(go), getter).result;
        // A getter that returns nothing yields a pair far outside any expected value, so the
        // comparison fails with a readable message instead of the unboxing running on null.
        return boxed != nullptr ? *static_cast<Vector2Script*>(dravik_object_unbox(boxed)) : Vector2Script{-1e9f, -1e9f};
    }
    // Six numbers in a fixed order: anchor minimum, anchor maximum, pivot, each as x then y. {1,
    // 0, 1, 1, 1, 1} is thus a rectangle stretched along its parent's right edge with its pivot in
    // the top right corner.
    static std::vector<float> Anchors(GameObjectScript* go)
    {
        const Vector2Script min = Vector(go, "get_anchorMin"), max = Vector(go, "get_anchorMax"), pivot = Vector(go, "get_pivot");
        return {min.x, min.y, max.x, max.y, pivot.x, pivot.y};
    }
    static std::pair<float, float> Pair(Vector2Script v) { return {v.x, v.y}; }
    // Every object of the tree, the root first.
    static void Collect(GameObjectScript* go, std::vector<GameObjectScript*>& all)
    {
        all.push_back(go);
        for (int32_t i = 0; i < TransformChildCount(GetTransform(go)); ++i)
            Collect(Child(go, i), all);
    }
};

// Each root is attached to the canvas before it is measured. The size delta stays what the creator
// set, whatever the canvas measures.
TEST_F(DefaultControlsTest, RootsHaveTheirSizesAndColours)
{
    EXPECT_EQ(Size(Kept(DefaultControlsCreateButton(none))), std::make_pair(160.0f, 30.0f));
    EXPECT_EQ(Size(Kept(DefaultControlsCreateText(none))), std::make_pair(160.0f, 30.0f));
    EXPECT_EQ(Size(Kept(DefaultControlsCreateInputField(none))), std::make_pair(160.0f, 30.0f));
    EXPECT_EQ(Size(Kept(DefaultControlsCreateToggle(none))), std::make_pair(160.0f, 20.0f));
    EXPECT_EQ(Size(Kept(DefaultControlsCreateSlider(none))), std::make_pair(160.0f, 20.0f));
    EXPECT_EQ(Size(Kept(DefaultControlsCreateScrollbar(none))), std::make_pair(160.0f, 20.0f));
    EXPECT_EQ(Size(Kept(DefaultControlsCreateImage(none))), std::make_pair(100.0f, 100.0f));
    EXPECT_EQ(Size(Kept(DefaultControlsCreateRawImage(none))), std::make_pair(100.0f, 100.0f));
    GameObjectScript* panel = Kept(DefaultControlsCreatePanel(none));
    EXPECT_EQ(Size(panel), std::make_pair(0.0f, 0.0f)) << "a panel fills its parent";
    EXPECT_FLOAT_EQ(reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(panel))->m_Color.a, 0.392f);
    auto* text = GetComponent<TextScript>(Kept(DefaultControlsCreateText(none)));
    ASSERT_NE(text, nullptr);
    // The expected value is a division because the colour is a byte value of 50 scaled to the 0 to
    // 1 range.
    EXPECT_FLOAT_EQ(reinterpret_cast<GraphicScript*>(text)->m_Color.r, 50.0f / 255.0f);
    EXPECT_EQ(dravik_string_to_utf8(text->m_Text), DefaultControlsNames::kSampleText);
}

// The field must refer to the very components on its two children, so pointers are compared and
// not just names. The placeholder comes before the text, and the rest of the test relies on that
// order.
TEST_F(DefaultControlsTest, TheInputFieldDrivesItsTextAndPlaceholder)
{
    GameObjectScript* root = Kept(DefaultControlsCreateInputField(none));
    auto* field = GetComponent<InputFieldScript>(root);
    ASSERT_NE(field, nullptr);
    GameObjectScript* placeholder = Child(root, 0);
    GameObjectScript* text = Child(root, 1);
    EXPECT_EQ(Name(placeholder), DefaultControlsNames::kPlaceholder);
    EXPECT_EQ(Name(text), DefaultControlsNames::kText) << "named like the button's text";
    EXPECT_EQ(field->m_TextComponent, GetComponent<TextScript>(text));
    // The placeholder field is typed as a graphic while the child carries a text, so the text
    // pointer is cast to the graphic type before the two are compared.
    EXPECT_EQ(field->m_Placeholder, reinterpret_cast<GraphicScript*>(GetComponent<TextScript>(placeholder)));
    auto* hint = GetComponent<TextScript>(placeholder);
    EXPECT_EQ(hint->m_FontData->m_FontStyle, 2);
    EXPECT_FLOAT_EQ(reinterpret_cast<GraphicScript*>(hint)->m_Color.a, 0.5f);
    EXPECT_FALSE(field->m_TextComponent->m_FontData->m_RichText);
    EXPECT_EQ(field->m_TextComponent->m_FontData->m_HorizontalOverflow, 1) << "a single line overflows";
    EXPECT_EQ(GetComponent<ImageScript>(root)->m_Sprite, nullptr) << "a record without sprites fails nothing";
    // Read after the root was attached to the canvas, so the children must still share the root's
    // layer at that point.
    for (GameObjectScript* child : {placeholder, text})
        EXPECT_EQ(Layer(child), Layer(root));
}

// The toggle uses two different graphics: the background is the target graphic of its selectable
// base, and the check nested inside the background is the graphic of the toggle itself. Swapping
// them would tint the check and hide the box.
TEST_F(DefaultControlsTest, TheToggleIsOnWithItsCheckAndBackgroundWired)
{
    GameObjectScript* root = Kept(DefaultControlsCreateToggle(none));
    auto* toggle = GetComponent<ToggleScript>(root);
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->m_IsOn);
    GameObjectScript* background = Child(root, 0);
    EXPECT_EQ(Name(background), DefaultControlsNames::kBackground);
    EXPECT_EQ(toggle->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(background)));
    EXPECT_EQ(toggle->graphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(Child(background, 0))));
    EXPECT_EQ(dravik_string_to_utf8(GetComponent<TextScript>(Child(root, 1))->m_Text), DefaultControlsNames::kToggle);
}
TEST_F(DefaultControlsTest, TheSliderAndScrollbarMoveTheirHandles)
{
    GameObjectScript* sliderRoot = Kept(DefaultControlsCreateSlider(none));
    auto* slider = GetComponent<SliderScript>(sliderRoot);
    ASSERT_NE(slider, nullptr);
    // The handle sits one level below the root's third child and the fill one level below the
    // second. The slider's rectangle fields must name these inner objects, not the parents around
    // them.
    GameObjectScript* handle = Child(Child(sliderRoot, 2), 0);
    EXPECT_EQ(Name(handle), DefaultControlsNames::kHandle);
    EXPECT_EQ(slider->m_HandleRect, reinterpret_cast<RectTransformScript*>(GetTransform(handle)));
    EXPECT_EQ(slider->m_FillRect, reinterpret_cast<RectTransformScript*>(GetTransform(Child(Child(sliderRoot, 1), 0))));
    EXPECT_EQ(slider->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(handle)));
    EXPECT_EQ(slider->m_Direction, 0);

    GameObjectScript* barRoot = Kept(DefaultControlsCreateScrollbar(none));
    auto* bar = GetComponent<ScrollbarScript>(barRoot);
    ASSERT_NE(bar, nullptr);
    // The scrollbar has one parent around its handle as well, but as its first child, so the path
    // is 0, 0 where the slider's is 2, 0.
    GameObjectScript* barHandle = Child(Child(barRoot, 0), 0);
    EXPECT_EQ(Name(barHandle), DefaultControlsNames::kHandle) << "named like the slider's handle";
    EXPECT_EQ(bar->m_HandleRect, reinterpret_cast<RectTransformScript*>(GetTransform(barHandle)));
}

// The tree under test: the root holds label, arrow and template; the template holds viewport and
// scrollbar; the viewport holds the content, which holds one item with background, check and
// label. Child counts are asserted before the deeper lookups, so a changed tree stops the test
// there.
TEST_F(DefaultControlsTest, TheDropdownListsThreeOptionsThroughAnInactiveTemplate)
{
    GameObjectScript* root = Kept(DefaultControlsCreateDropdown(none));
    EXPECT_EQ(Size(root), std::make_pair(160.0f, 30.0f));
    auto* dropdown = GetComponent<DropdownScript>(root);
    ASSERT_NE(dropdown, nullptr);
    ASSERT_EQ(TransformChildCount(GetTransform(root)), 3);
    GameObjectScript* label = Child(root, 0);
    GameObjectScript* arrow = Child(root, 1);
    GameObjectScript* templateObject = Child(root, 2);
    ASSERT_EQ(TransformChildCount(GetTransform(templateObject)), 2);
    GameObjectScript* viewport = Child(templateObject, 0);
    GameObjectScript* scrollbarObject = Child(templateObject, 1);
    GameObjectScript* item = Child(Child(viewport, 0), 0);
    ASSERT_EQ(TransformChildCount(GetTransform(item)), 3);
    GameObjectScript* itemBackground = Child(item, 0);
    GameObjectScript* itemCheck = Child(item, 1);
    GameObjectScript* itemLabel = Child(item, 2);
    EXPECT_EQ(Name(label), DefaultControlsNames::kLabel) << "named like the toggle's label";
    EXPECT_EQ(Name(viewport), DefaultControlsNames::kViewport);
    EXPECT_EQ(Name(Child(viewport, 0)), DefaultControlsNames::kContent);

    // The template is switched off on its own object, yet the fields below still refer to it and
    // its children, as the dropdown needs them to build its list.
    EXPECT_FALSE(GetActiveSelf(templateObject));
    EXPECT_EQ(dropdown->m_Template, RectOfObject(templateObject));
    EXPECT_EQ(dropdown->m_CaptionText, GetComponent<TextScript>(label));
    EXPECT_EQ(dropdown->m_ItemText, GetComponent<TextScript>(itemLabel));
    EXPECT_EQ(dropdown->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(root)));
    ASSERT_EQ(DropdownOptionCount(dropdown), 3);
    // Caption and item text already show the first of the three options, so the control looks
    // right before anything has been chosen.
    EXPECT_EQ(dravik_string_to_utf8(dropdown->m_CaptionText->m_Text), DefaultControlsNames::kOptions[0]) << "the first option shows";
    EXPECT_EQ(dravik_string_to_utf8(dropdown->m_ItemText->m_Text), DefaultControlsNames::kOptions[0]);
    EXPECT_EQ(dropdown->m_CaptionText->m_FontData->m_Alignment, 3);

    auto* itemToggle = GetComponent<ToggleScript>(item);
    ASSERT_NE(itemToggle, nullptr);
    EXPECT_TRUE(itemToggle->m_IsOn);
    // The item is a toggle wired like the stand-alone one, except that its background and check
    // are siblings here and the check is not nested in the background.
    EXPECT_EQ(itemToggle->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(itemBackground)));
    EXPECT_EQ(itemToggle->graphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(itemCheck)));
    EXPECT_FLOAT_EQ(reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(itemBackground))->m_Color.g, 245.0f / 255.0f);

    // The list's bar: vertical, its axes swapped so it is 20 wide, down the template's right edge.
    auto* bar = GetComponent<ScrollbarScript>(scrollbarObject);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_Direction, kScrollbarBottomToTop);
    // Height 0 together with anchors from the bottom to the top of the parent means that the bar
    // is as tall as the template.
    EXPECT_EQ(Size(scrollbarObject), std::make_pair(20.0f, 0.0f));
    EXPECT_EQ(Anchors(scrollbarObject), (std::vector<float>{1, 0, 1, 1, 1, 1}));
    auto* scroll = GetComponent<ScrollRectScript>(templateObject);
    ASSERT_NE(scroll, nullptr);
    // The scroll rectangle sits on the template itself, so opening the list brings the scrolling
    // with it. Content, viewport and bar have to be the template's own children, as the whole
    // branch is used as one unit.
    EXPECT_EQ(scroll->m_Content, RectOfObject(Child(viewport, 0)));
    EXPECT_EQ(scroll->m_Viewport, RectOfObject(viewport));
    EXPECT_EQ(scroll->m_VerticalScrollbar, bar);
    EXPECT_FALSE(scroll->m_Horizontal);
    EXPECT_EQ(scroll->m_MovementType, kScrollRectClamped);
    EXPECT_EQ(scroll->m_VerticalScrollbarVisibility, kScrollbarAutoHideAndExpandViewport);
    EXPECT_EQ(scroll->m_VerticalScrollbarSpacing, -3.0f);
    auto* mask = GetComponent<MaskScript>(viewport);
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->m_ShowMaskGraphic);

    // The anchors lie on the root's bottom edge and the pivot is at the template's top middle, so
    // the list hangs downwards. With y 2 its top edge overlaps the root by 2, it is as wide as the
    // root, and it is 150 high.
    EXPECT_EQ(Anchors(templateObject), (std::vector<float>{0, 0, 1, 0, 0.5f, 1}));
    EXPECT_EQ(Pair(Vector(templateObject, "get_anchoredPosition")), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(Size(templateObject), std::make_pair(0.0f, 150.0f));
    EXPECT_EQ(Size(arrow), std::make_pair(20.0f, 20.0f));
    EXPECT_EQ(Pair(Vector(arrow, "get_anchoredPosition")), std::make_pair(-15.0f, 0.0f));
    // The size delta is the upper offset minus the lower one: -25 - 10 = -35 and -7 - 6 = -13. The
    // item label below follows the same rule: -10 - 20 = -30 and -2 - 1 = -3.
    EXPECT_EQ(Size(label), std::make_pair(-35.0f, -13.0f)) << "offsets (10, 6) and (-25, -7)";
    EXPECT_EQ(Pair(Vector(itemCheck, "get_anchoredPosition")), std::make_pair(10.0f, 0.0f));
    EXPECT_EQ(Size(itemLabel), std::make_pair(-30.0f, -3.0f)) << "offsets (20, 1) and (-10, -2)";
}

TEST_F(DefaultControlsTest, TheScrollViewsViewportGivesRoomToTheVisibleBarOnly)
{
    GameObjectScript* root = Kept(DefaultControlsCreateScrollView(none));
    EXPECT_EQ(Size(root), std::make_pair(200.0f, 200.0f));
    EXPECT_FLOAT_EQ(reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(root))->m_Color.a, 0.392f);
    ASSERT_EQ(TransformChildCount(GetTransform(root)), 3);
    GameObjectScript* viewport = Child(root, 0);
    GameObjectScript* horizontal = Child(root, 1);
    GameObjectScript* vertical = Child(root, 2);
    EXPECT_EQ(Name(horizontal), DefaultControlsNames::kScrollbarHorizontal);
    EXPECT_EQ(Name(vertical), DefaultControlsNames::kScrollbarVertical);
    EXPECT_EQ(Size(horizontal), std::make_pair(0.0f, 20.0f));
    EXPECT_EQ(Size(vertical), std::make_pair(20.0f, 0.0f));
    // The horizontal bar lies along the bottom edge with its pivot in the lower left corner, the
    // vertical one along the right edge with its pivot in the upper right.
    EXPECT_EQ(Anchors(horizontal), (std::vector<float>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(Anchors(vertical), (std::vector<float>{1, 0, 1, 1, 1, 1}));
    // Content of 300 in a view of 200 overflows in height from the start, while its width delta of
    // 0 makes it no wider than its parent. The first layout pass below depends on this.
    EXPECT_EQ(Size(Child(viewport, 0)), std::make_pair(0.0f, 300.0f));
    auto* scroll = GetComponent<ScrollRectScript>(root);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->m_HorizontalScrollbar, GetComponent<ScrollbarScript>(horizontal));
    EXPECT_EQ(scroll->m_VerticalScrollbar, GetComponent<ScrollbarScript>(vertical));
    EXPECT_EQ(scroll->m_HorizontalScrollbarSpacing, -3.0f);
    EXPECT_EQ(scroll->m_HorizontalScrollbarVisibility, kScrollbarAutoHideAndExpandViewport);

    // The 300-high content needs the vertical bar only: the view loses its 20 less the -3 spacing.
    LayoutFixture::Pass();
    EXPECT_EQ(Size(viewport), std::make_pair(-17.0f, 0.0f));
    // Content wider than the view needs both bars: the view loses 17 each way.
    RectSetSizeDelta(RectOfObject(Child(viewport, 0)), {100, 300});
    // The rebuild is requested explicitly after the content was resized, so that the next pass
    // works the scroll view out again. The width delta of 100 makes the content overflow sideways
    // too.
    MarkLayoutForRebuild(RectOfObject(root));
    LayoutFixture::Pass();
    EXPECT_EQ(Size(viewport), std::make_pair(-17.0f, -17.0f));
}

// The layer is set on the parent alone, before the tree is attached. Any object that ends up with
// layer 5 can therefore only have got it from the attaching.
TEST_F(DefaultControlsTest, AttachingATreeGivesEveryObjectInItTheParentsLayer)
{
    GameObjectScript* parent = Kept(DefaultControlsCreatePanel(none));
    int32_t layer = 5;
    CallOn(parent, "set_layer", {&layer});
    // Not wrapped in Kept, because SetParentAndAlign must do the attaching here. The parent is
    // already under the canvas, so the tree is cleaned up with it in the end.
    GameObjectScript* dropdown = DefaultControlsCreateDropdown(none);
    std::vector<GameObjectScript*> all;
    // The objects are gathered once, before the move, and the same list is checked before and
    // after it.
    Collect(dropdown, all);
    for (GameObjectScript* go : all)
        EXPECT_EQ(Layer(go), Layer(dropdown)) << Name(go) << ": a created tree shares its root's layer";
    DravikMethod* align = dravik_class_get_method_from_name(UIClass("DefaultControls"), "SetParentAndAlign", 2);
    ASSERT_NE(align, nullptr);
    void* arguments[] = {dropdown, parent};
    // SetParentAndAlign is static, so no instance is passed. The child comes first and the parent
    // second; exchanged, the panel would be moved under the dropdown.
    dravik_runtime_invoke(align, nullptr, arguments, nullptr);
    EXPECT_EQ(TransformGetParent(GetTransform(dropdown)), GetTransform(parent));
    for (GameObjectScript* go : all)
        EXPECT_EQ(Layer(go), 5) << Name(go) << ", inactive template included";
}

// Scripts reach every creator; each sprite of the record lands where the creators put it.
struct DefaultControlsScriptTest : DefaultControlsTest
{
    // The native sprites and textures to destroy, kept in the order of destruction: sprites in
    // front, textures behind.
    std::vector<Object*> natives;

    // The base fixture goes first, as it takes down the canvas and with it the images that use the
    // sprites. Only then are the sprites destroyed, and after them the textures they were cut
    // from.
    void TearDown() override
    {
        DefaultControlsTest::TearDown();
        for (Object* object : natives)
            DestroySingleObject(object);
    }
    SpriteScript* NewSprite()
    {
        auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
        Texture2DConstruct(texture, 4, 4);
        RectScript rect{0, 0, 4, 4};
        Vector2Script pivot{0.5f, 0.5f};
        Vector4Script border{};
        // The engine function is found by its full signature string, and the arguments have to
        // match it in order and width. That is why the structs go in by address and the two zeros
        // are cast to 32-bit types.
        auto* sprite = VORLA_INTERNAL_CALL(SpriteScript*,
                                           "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,"
                                           "VorlaEngine.Vector2&,System.Single,System.UInt32,VorlaEngine.SpriteMeshType,"
                                           "VorlaEngine.Vector4&,System.Boolean)",
                                           texture, &rect, &pivot, 100.0f, uint32_t(0), int32_t(0), &border, false);
        // Inserting the sprite at the front and appending the texture keeps all sprites ahead of
        // all textures: after two calls the order is sprite 2, sprite 1, texture 1, texture 2.
        natives.insert(natives.begin(), static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(sprite))));
        natives.push_back(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(texture))));
        return sprite;
    }
    // A missing method, a raised exception and a null result all come back as null, so the caller
    // needs a single check. A tree that was created is placed under the canvas before it is
    // returned.
    GameObjectScript* Create(const char* creator, DefaultControlsResources& resources)
    {
        DravikMethod* method = dravik_class_get_method_from_name(UIClass("DefaultControls"), creator, 1);
        if (method == nullptr)
            return nullptr;
        // The record is a value type, so its address is passed to the method.
        void* arguments[] = {&resources};
        DravikObject* exception = nullptr;
        auto* root = reinterpret_cast<GameObjectScript*>(dravik_runtime_invoke(method, nullptr, arguments, &exception));
        return exception == nullptr && root != nullptr ? Kept(root) : nullptr;
    }
    // Expects an image on the object and does not check for one, so it is only for objects that
    // are known to carry it.
    static SpriteScript* SpriteOf(GameObjectScript* go) { return GetComponent<ImageScript>(go)->m_Sprite; }
};

TEST_F(DefaultControlsScriptTest, EveryCreatorIsReachableWithOrWithoutSprites)
{
    struct Case
    {
        const char* creator;
        const char* name;
        std::pair<float, float> size;
    };
    const Case cases[] = {
        {"CreatePanel", "Panel", {0, 0}},          {"CreateButton", "Button", {160, 30}},         {"CreateText", "Text", {160, 30}},
        {"CreateImage", "Image", {100, 100}},      {"CreateRawImage", "RawImage", {100, 100}},    {"CreateSlider", "Slider", {160, 20}},
        {"CreateScrollbar", "Scrollbar", {160, 20}}, {"CreateToggle", "Toggle", {160, 20}},       {"CreateInputField", "InputField", {160, 30}},
        {"CreateDropdown", "Dropdown", {160, 30}}, {"CreateScrollView", "Scroll View", {200, 200}},
    };
    // Seven separate sprites, one for each field. As no two fields share a sprite, one that lands
    // in the wrong place cannot go unnoticed.
    DefaultControlsResources sprites{NewSprite(), NewSprite(), NewSprite(), NewSprite(), NewSprite(), NewSprite(), NewSprite()};
    // Every creator runs twice, first with the empty record and then with the full one. Name and
    // size must be the same both times, so neither may depend on a sprite being there.
    for (DefaultControlsResources* resources : {&none, &sprites})
        for (const Case& c : cases)
        {
            GameObjectScript* root = Create(c.creator, *resources);
            ASSERT_NE(root, nullptr) << c.creator;
            EXPECT_EQ(Name(root), c.name);
            EXPECT_EQ(Size(root), c.size) << c.creator;
        }

    EXPECT_EQ(SpriteOf(Create("CreateButton", sprites)), sprites.standard);
    EXPECT_EQ(SpriteOf(Create("CreatePanel", sprites)), sprites.background);
    EXPECT_EQ(SpriteOf(Create("CreateInputField", sprites)), sprites.inputBackground);
    // The handle is reached as in the slider test: third child, then its first child. The check
    // mark is likewise the first child of the toggle's first child.
    EXPECT_EQ(SpriteOf(Child(Child(Create("CreateSlider", sprites), 2), 0)), sprites.sliderHandle);
    EXPECT_EQ(SpriteOf(Child(Child(Create("CreateToggle", sprites), 0), 0)), sprites.checkmark);
    GameObjectScript* dropdown = Create("CreateDropdown", sprites);
    EXPECT_EQ(SpriteOf(Child(dropdown, 1)), sprites.dropdownArrow);
    // The viewport sprite is used in two controls: in the dropdown on the template's first child,
    // and in the scroll view on the root's first child.
    EXPECT_EQ(SpriteOf(Child(Child(dropdown, 2), 0)), sprites.viewportMask);
    EXPECT_EQ(SpriteOf(Child(Create("CreateScrollView", sprites), 0)), sprites.viewportMask);
}

TEST_F(DefaultControlsScriptTest, TheClassConstantsHoldTheSizesAndColours)
{
    DravikClass* controls = UIClass("DefaultControls");
    ASSERT_NE(controls, nullptr);
    // Reads a static field by name into a local of the matching type. The runtime copies the raw
    // value there, so the type has to agree with the field's, which is why colours have a reader
    // of their own.
    const auto vector = [&](const char* name) {
        Vector2Script v{};
        dravik_field_static_get_value(dravik_class_get_field_from_name(controls, name), &v);
        return std::make_pair(v.x, v.y);
    };
    const auto colour = [&](const char* name) {
        ColorScript c{};
        dravik_field_static_get_value(dravik_class_get_field_from_name(controls, name), &c);
        return std::vector<float>{c.r, c.g, c.b, c.a};
    };
    EXPECT_EQ(vector("thickSize"), std::make_pair(160.0f, 30.0f));
    EXPECT_EQ(vector("thinSize"), std::make_pair(160.0f, 20.0f));
    EXPECT_EQ(vector("imageSize"), std::make_pair(100.0f, 100.0f));
    EXPECT_EQ(colour("selectableColor"), (std::vector<float>{1, 1, 1, 1}));
    // Compared exactly, not within a tolerance: the constants have to be the same floats as the
    // expressions here, including 50 divided by 255 in the last check.
    EXPECT_EQ(colour("panelColor"), (std::vector<float>{1, 1, 1, 0.392f}));
    EXPECT_EQ(colour("textColor"), (std::vector<float>{50.0f / 255, 50.0f / 255, 50.0f / 255, 1}));
}
} // namespace
