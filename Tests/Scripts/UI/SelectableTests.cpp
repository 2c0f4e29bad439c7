// Selectables on an overlay canvas: the default tints, states from pointer
// and selection events, interactability with canvas groups, the search for
// a navigation neighbour, the sprite swap on an image and the animation
// transition on a test animator.
#include "Scripts/UI/Selectable.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
using SelectableTest = WidgetTest;

// Drives selectables through script calls and through the event system, then checks the selection
// state, the tint on the canvas renderer, the override sprite or the neighbour found. Tints fade
// over time, so a test has to run frames before it reads a finished colour; sprite swaps and a
// fade of zero length show at once. Widgets sit under the fixture's canvas, and the tests about
// selection make their event system before the widget. Sprites and textures made here belong to no
// game object and are destroyed by the test that made them.
UI::RectTransform& RectOfObject(GameObject& go)
{
    return *static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
}

// A 4 x 4 sprite over the texture.
ObjectScript* NewSprite(Texture2DScript* texture)
{
    RectScript rect{0, 0, 4, 4};
    Vector2Script pivot{0.5f, 0.5f};
    Vector4Script border{};
    // The arguments follow the signature string in order: parameters marked & are passed by
    // address, and the integer ones are cast to their exact 32-bit types.
    return VORLA_INTERNAL_CALL(ObjectScript*,
                               "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,"
                               "VorlaEngine.Vector2&,System.Single,System.UInt32,VorlaEngine.SpriteMeshType,"
                               "VorlaEngine.Vector4&,System.Boolean)",
                               texture, &rect, &pivot, 100.0f, uint32_t(0), int32_t(0), &border, false);
}

TEST(ColorBlock, DefaultTintsComeFromBytesOver255)
{
    EnsureUIClasses();
    const ColorBlockScript block = DefaultColorBlock();
    EXPECT_EQ(Channels(block.m_NormalColor), (std::vector<float>{1, 1, 1, 1}));
    // The expected channels use the same float division as the name of the test describes, so they
    // can be compared exactly instead of within a tolerance.
    EXPECT_EQ(Channels(block.m_HighlightedColor), (std::vector<float>{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1}));
    EXPECT_EQ(Channels(block.m_PressedColor), (std::vector<float>{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1}));
    // The alpha is 128 / 255 = 0.50196, slightly more than a half, so a literal 0.5 would not
    // match.
    EXPECT_EQ(Channels(block.m_DisabledColor), (std::vector<float>{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f}));
    EXPECT_FLOAT_EQ(block.m_DisabledColor.a, 0.5019608f);
    EXPECT_FLOAT_EQ(block.m_PressedColor.r, 0.7843137f);
    EXPECT_EQ(block.m_ColorMultiplier, 1.0f);
    EXPECT_EQ(block.m_FadeDuration, 0.1f);

    Outcome managed = Call(UIClass("ColorBlock"), "get_defaultColorBlock", nullptr);
    ASSERT_NE(managed.result, nullptr);
    // The script getter returns the block boxed, so it is unboxed before it is compared with the
    // native one.
    EXPECT_TRUE(ColorBlockEquals(*static_cast<ColorBlockScript*>(dravik_object_unbox(managed.result)), block));
    ColorBlockScript nearly = block;
    // This differs from 0.1 by about 1e-7, which is several float steps: a comparison with the
    // usual small tolerance would still call the two equal.
    nearly.m_FadeDuration = 0.1000001f;
    EXPECT_FALSE(ColorBlockEquals(nearly, block)) << "the fade compares exactly";
}

TEST_F(SelectableTest, PointerAndSelectionEventsMoveTheStateAndTint)
{
    // The press below selects the widget through the current event system, and the step that
    // expects it to be still selected depends on that.
    NewEventSystem();
    SelectableScript* widget = NewWidget("Selectable");
    ASSERT_NE(widget->m_TargetGraphic, nullptr) << "Awake takes the graphic beside it";
    EXPECT_EQ(Channels(Tint(widget)), (std::vector<float>{1, 1, 1, 1})) << "enabling shows Normal at once";
    GameObjectScript* own = GetGameObject(&widget->base.base.base.base);

    // One event and the state expected right after it. The steps share one widget and each starts
    // from the state the previous one left, so their order is part of the test.
    struct Step
    {
        const char* what;
        void (*act)(SelectableScript*, PointerEventDataScript*);
        int32_t state;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Step;
    // the widget and the event come in as arguments.
    const Step steps[] = {
        {"enter", [](SelectableScript* w, PointerEventDataScript* e) { Call(UIClass("Selectable"), "OnPointerEnter", w, {e}); },
         kSelectionHighlighted},
        {"down", [](SelectableScript* w, PointerEventDataScript* e) { Call(UIClass("Selectable"), "OnPointerDown", w, {e}); },
         kSelectionPressed},
        {"exit while held", [](SelectableScript* w, PointerEventDataScript* e) { Call(UIClass("Selectable"), "OnPointerExit", w, {e}); },
         kSelectionHighlighted},
        {"up outside, still selected", [](SelectableScript* w, PointerEventDataScript* e) { Call(UIClass("Selectable"), "OnPointerUp", w, {e}); },
         kSelectionHighlighted},
        {"deselected", [](SelectableScript* w, PointerEventDataScript* e) { Call(UIClass("Selectable"), "OnDeselect", w, {e}); },
         kSelectionNormal},
    };
    PointerEventDataScript* pointer = Pointer(0, own);
    for (const Step& step : steps)
    {
        step.act(widget, pointer);
        EXPECT_EQ(widget->m_CurrentSelectionState, step.state) << step.what;
    }
    EXPECT_FALSE(widget->hasSelection);

    // OnDeselect was called on the widget directly, not by the event system, so the selection made
    // by the press is cleared here. Otherwise the null check after the right-button press could
    // find that older selection.
    EventSystemSetSelectedGameObject(EventSystemCurrent(), nullptr);
    PointerEventDataScript* right = Pointer(1, own);
    Call(UIClass("Selectable"), "OnPointerDown", widget, {right});
    EXPECT_FALSE(widget->isPointerDown) << "a right-button press changes nothing";
    EXPECT_EQ(EventSystemCurrentSelectedGameObject(EventSystemCurrent()), nullptr);
    EXPECT_EQ(widget->m_CurrentSelectionState, kSelectionNormal);
}

TEST_F(SelectableTest, TurningOffTheSelectedWidgetClearsTheSelectionAndFadesToDisabled)
{
    EventSystemScript* events = NewEventSystem();
    SelectableScript* widget = NewWidget("Selectable");
    GameObjectScript* own = GetGameObject(&widget->base.base.base.base);
    // Selecting goes through the event system, which in turn tells the widget; hasSelection shows
    // that the message arrived.
    EventSystemSetSelectedGameObject(events, own);
    ASSERT_TRUE(widget->hasSelection);
    // One second is well past the fade of 0.1, so the highlighted tint is complete when it is
    // read.
    Frame(1.0f);
    EXPECT_EQ(Channels(Tint(widget)), Channels(DefaultColorBlock().m_HighlightedColor));
    Frame(0.0f);

    SelectableSetInteractable(widget, false);
    EXPECT_EQ(EventSystemCurrentSelectedGameObject(events), nullptr);
    EXPECT_FALSE(widget->hasSelection);
    ColorScript target{};
    float duration = 0.0f;
    // The tween is inspected before any frame runs, so the target and duration are those that
    // turning the widget off has just set.
    ASSERT_TRUE(RunningTween(widget, target, duration));
    EXPECT_EQ(Channels(target), Channels(DefaultColorBlock().m_DisabledColor));
    EXPECT_EQ(duration, 0.1f);
    // Half of the 0.1 fade: the alpha is on its way from 1 to 128 / 255 and must still be above
    // its end.
    Frame(0.05f);
    EXPECT_GT(Tint(widget).a, DefaultColorBlock().m_DisabledColor.a) << "half way";
    // 0.05 + 0.06 = 0.11 passes the end of the fade, so the tint must rest exactly on the target
    // and not overshoot it.
    Frame(0.06f);
    EXPECT_EQ(Channels(Tint(widget)), Channels(DefaultColorBlock().m_DisabledColor));

    Frame();
    // Red is written straight to the renderer as a marker. No state uses it, so any transition
    // that started afterwards would replace it.
    ObjectOf(widget).QueryComponent<UI::CanvasRenderer>()->SetColor(ColorRGBAf(1, 0, 0, 1));
    const ColorBlockScript same = widget->m_Colors;
    SelectableSetColors(widget, same);
    Frame(1.0f);
    EXPECT_EQ(Channels(Tint(widget)), (std::vector<float>{1, 0, 0, 1})) << "an equal colour block starts no transition";
    ColorBlockScript instant = same;
    // Changing only the fade makes the block unequal to the stored one, and a zero duration
    // applies the tint without a frame in between.
    instant.m_FadeDuration = 0.0f;
    SelectableSetColors(widget, instant);
    EXPECT_EQ(Channels(Tint(widget)), Channels(DefaultColorBlock().m_DisabledColor)) << "a changed one does, here at once";
}

TEST_F(SelectableTest, ATargetImageDestroyedUnderTheWidgetIsNoneAndGetsNoSpriteOrTint)
{
    NewEventSystem();
    GameObject& go = NewUIObject("swap", canvasObject);
    // The image is added before the selectable because the widget takes the graphic beside it as
    // its target when it awakes.
    auto* image = reinterpret_cast<ImageScript*>(AddScript(go, UIClass("Image")));
    auto* widget = reinterpret_cast<SelectableScript*>(AddScript(go, UIClass("Selectable")));
    ASSERT_EQ(SelectableImage(widget), image);
    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, 4, 4);
    ObjectScript* highlighted = NewSprite(texture);
    // The order is highlighted, pressed, disabled. Only the first is needed, as the test sends
    // nothing but a pointer enter while the swap is on.
    widget->m_SpriteState = {highlighted, nullptr, nullptr};
    SelectableSetTransition(widget, kTransitionSpriteSwap);

    // This destroys the native image only. The script object remains, which is why its override
    // sprite can still be read below.
    DestroyObjectHighLevel(reinterpret_cast<ObjectScript*>(image)->m_CachedPtr);
    // The destroyed state has to be asked for with IsNullObject, since a plain pointer comparison
    // does not look at the native side.
    ASSERT_TRUE(IsNullObject(widget->m_TargetGraphic));
    EXPECT_EQ(SelectableImage(widget), nullptr) << "a destroyed image counts as none";
    PointerEventDataScript* pointer = Pointer(0, GetGameObject(&widget->base.base.base.base));
    const Outcome entered = Call(UIClass("Selectable"), "OnPointerEnter", widget, {pointer});
    EXPECT_EQ(entered.exception, nullptr) << entered.ExceptionClass();
    EXPECT_EQ(image->m_OverrideSprite, nullptr) << "the swap writes nothing into the destroyed image";

    SelectableSetTransition(widget, kTransitionColorTint);
    bool off = false;
    const Outcome turnedOff = Call(UIClass("Selectable"), "set_interactable", widget, {&off});
    EXPECT_EQ(turnedOff.exception, nullptr) << turnedOff.ExceptionClass();
    Frame(1.0f);
    // The renderer is a component of its own and outlives the image. Had the disabled tint reached
    // it, its alpha would now be 128 / 255 instead of 1.
    EXPECT_EQ(Channels(Tint(widget)), (std::vector<float>{1, 1, 1, 1})) << "the renderer left behind is not tinted";

    // The widget goes first, then the sprites, and last the texture they were cut from, so nothing
    // is destroyed while something made here still uses it.
    DestroyNow(go);
    for (ObjectScript* s : {highlighted, reinterpret_cast<ObjectScript*>(texture)})
        DestroySingleObject(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(s))));
}

TEST_F(SelectableTest, CanvasGroupWalkStopsAtAGroupIgnoringItsParents)
{
    GameObject& top = NewUIObject("top", canvasObject);
    GameObject& middle = NewUIObject("middle", &top);
    SelectableScript* widget = NewWidget("Selectable", "widget", &middle);
    auto* topGroup = static_cast<UI::CanvasGroup*>(AddComponentUnchecked(top, TypeOf<UI::CanvasGroup>()));
    auto* middleGroup = static_cast<UI::CanvasGroup*>(AddComponentUnchecked(middle, TypeOf<UI::CanvasGroup>()));
    // The top group forbids interaction in all the cases; only the groups on the middle object
    // decide whether the walk gets that far.
    topGroup->SetInteractable(false);

    struct Case
    {
        const char* what;
        bool ignoreParents;
        bool secondMiddleGroupInteractable;
        bool interactable;
    };
    // The cases build on each other: the second group, once added to the middle object, stays
    // there. The last case shows that the groups beside the one that ignores its parents still
    // count before the walk stops.
    const Case cases[] = {
        {"a forbidding group two levels up", false, true, false},
        {"a nearer group ignoring its parents", true, true, true},
        {"a forbidding group beside the stopping one", true, false, false},
    };
    UI::CanvasGroup* second = nullptr;
    for (const Case& c : cases)
    {
        middleGroup->SetIgnoreParentGroups(c.ignoreParents);
        if (!c.secondMiddleGroupInteractable && second == nullptr)
        {
            second = static_cast<UI::CanvasGroup*>(AddComponentUnchecked(middle, TypeOf<UI::CanvasGroup>()));
            second->SetInteractable(false);
        }
        // The widget is told of the change directly, so that it walks its groups again before its
        // answer is read.
        SelectableOnCanvasGroupChanged(widget);
        EXPECT_EQ(SelectableIsInteractable(widget), c.interactable) << c.what;
    }
    EXPECT_EQ(Channels(Tint(widget)).size(), 4u);
}

TEST_F(SelectableTest, TheSearchSkipsWhatIsBehindAndTiesGoToTheEarlierEnabled)
{
    // Widgets are 10 by 10 and are enabled in the order they are placed; that order later decides
    // between equal scores.
    auto place = [&](const char* name, float x, float y) {
        SelectableScript* s = NewWidget("Selectable", name);
        UI::RectTransform& rect = RectOfObject(ObjectOf(s));
        rect.SetSizeDelta(Vector2f(10, 10));
        rect.SetAnchoredPosition(Vector2f(x, y));
        return s;
    };
    SelectableScript* start = place("start", 0, 0);
    SelectableScript* behind = place("behind", -30, 0);
    SelectableScript* right = place("right", 40, 0);
    // The same position as "right" gives the same score, so only the order of enabling can
    // separate the two.
    SelectableScript* twin = place("twin", 40, 0);
    SelectableScript* nearButOff = place("near, not interactable", 20, 0);
    // Both widgets at x = 20 are nearer than the expected one at 40, so either would win the
    // search to the right if its exclusion failed.
    SelectableScript* nearNone = place("near, navigation none", 20, 1);
    SelectableSetInteractable(nearButOff, false);
    NavigationScript none = DefaultNavigation();
    none.m_Mode = kNavigationNone;
    SelectableSetNavigation(nearNone, none);

    EXPECT_EQ(SelectableFindSelectableOnRight(start), right) << "of two equal scores the earlier enabled";
    EXPECT_EQ(SelectableFindSelectableOnLeft(start), behind);
    EXPECT_EQ(SelectableFindSelectableOnLeft(behind), nullptr) << "nothing lies left of the leftmost";
    // The only widget with a higher centre is the one at y = 1, and its navigation is none.
    EXPECT_EQ(SelectableFindSelectableOnUp(start), nullptr) << "nothing above the row";

    NavigationScript vertical = DefaultNavigation();
    vertical.m_Mode = kNavigationVertical;
    SelectableSetNavigation(start, vertical);
    EXPECT_EQ(SelectableFindSelectableOnLeft(start), nullptr) << "vertical mode does not search sideways";
    NavigationScript explicitTargets = DefaultNavigation();
    explicitTargets.m_Mode = kNavigationExplicit;
    // The target chosen is the one the search had to pass over for not being interactable, which
    // shows that explicit mode does not apply that filter.
    explicitTargets.m_SelectOnLeft = nearButOff;
    SelectableSetNavigation(start, explicitTargets);
    EXPECT_EQ(SelectableFindSelectableOnLeft(start), nearButOff) << "an explicit target whatever its state";
    // No right target was set, and explicit mode does not fall back to searching even though
    // widgets lie on that side.
    EXPECT_EQ(SelectableFindSelectableOnRight(start), nullptr);
    (void)twin;
}

TEST_F(SelectableTest, SpriteSwapPutsTheStatesSpriteOnTheImageAsItsOverride)
{
    NewEventSystem();
    SelectableScript* tinted = NewWidget("Selectable", "tinted");
    EXPECT_EQ(SelectableImage(tinted), nullptr) << "a graphic that is not an image";

    GameObject& go = NewUIObject("swap", canvasObject);
    auto* image = reinterpret_cast<ImageScript*>(AddScript(go, UIClass("Image")));
    auto* widget = reinterpret_cast<SelectableScript*>(AddScript(go, UIClass("Selectable")));
    ASSERT_EQ(SelectableImage(widget), image);
    EXPECT_EQ(Call(UIClass("Selectable"), "get_image", widget).result, reinterpret_cast<DravikObject*>(image));

    auto* texture = reinterpret_cast<Texture2DScript*>(dravik_object_new(ScriptClassOf<Texture2DScript>()));
    Texture2DConstruct(texture, 4, 4);
    auto sprite = [&] { return NewSprite(texture); };
    ObjectScript* highlighted = sprite();
    ObjectScript* pressed = sprite();
    // The empty third entry is the disabled sprite. It is there for the last check, where a
    // missing sprite must remove the override and not leave the pressed one.
    widget->m_SpriteState = {highlighted, pressed, nullptr};
    // The sprites are filled in before the transition is switched, so the swap has them from its
    // first use.
    SelectableSetTransition(widget, kTransitionSpriteSwap);

    PointerEventDataScript* pointer = Pointer(0, GetGameObject(&widget->base.base.base.base));
    Call(UIClass("Selectable"), "OnPointerEnter", widget, {pointer});
    EXPECT_EQ(reinterpret_cast<ObjectScript*>(image->m_OverrideSprite), highlighted);
    Call(UIClass("Selectable"), "OnPointerDown", widget, {pointer});
    EXPECT_EQ(reinterpret_cast<ObjectScript*>(image->m_OverrideSprite), pressed);
    SelectableSetInteractable(widget, false);
    EXPECT_EQ(image->m_OverrideSprite, nullptr) << "no disabled sprite: the override goes, the image shows its own";

    DestroyNow(go);
    for (ObjectScript* s : {highlighted, pressed, reinterpret_cast<ObjectScript*>(texture)})
        DestroySingleObject(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(s))));
}
} // namespace
