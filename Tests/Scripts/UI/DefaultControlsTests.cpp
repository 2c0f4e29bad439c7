// The ready-made control trees: root sizes, colours, the wiring of the
// children into their widgets, and a record without sprites.
#include "Scripts/UI/DefaultControls.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Image.h"
#include "Scripts/UI/InputField.h"
#include "Scripts/UI/Text.h"
#include "Scripts/UI/Toggle.h"
#include "Scripts/UI/Scrollbar.h"
#include "Scripts/UI/Slider.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

#include <string>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
struct DefaultControlsTest : WidgetTest
{
    DefaultControlsResources none{};

    // Each created tree goes under the canvas, which the fixture destroys.
    GameObjectScript* Kept(GameObjectScript* root)
    {
        auto* canvas = reinterpret_cast<TransformScript*>(Scripting::ScriptingWrapperFor(canvasObject->QueryComponent<Transform>()));
        TransformSetParent(GetTransform(root), canvas, false);
        return root;
    }

    static std::pair<float, float> Size(GameObjectScript* go)
    {
        const Vector2Script s = RectTransformGetSizeDelta(reinterpret_cast<RectTransformScript*>(GetTransform(go)));
        return {s.x, s.y};
    }
    static GameObjectScript* Child(GameObjectScript* go, int32_t index)
    {
        return GetGameObject(reinterpret_cast<ComponentScript*>(TransformGetChild(GetTransform(go), index)));
    }
    static std::string Name(GameObjectScript* go) { return dravik_string_to_utf8(GetName(&go->base)); }
    static int32_t Layer(GameObjectScript* go)
    {
        DravikMethod* m = dravik_class_get_method_from_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(go)), "get_layer", 0);
        return *static_cast<int32_t*>(dravik_object_unbox(dravik_runtime_invoke(m, reinterpret_cast<DravikObject*>(go), nullptr, nullptr)));
    }
};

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
    EXPECT_FLOAT_EQ(reinterpret_cast<GraphicScript*>(text)->m_Color.r, 50.0f / 255.0f);
    EXPECT_EQ(dravik_string_to_utf8(text->m_Text), DefaultControlsNames::kSampleText);
}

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
    EXPECT_EQ(field->m_Placeholder, reinterpret_cast<GraphicScript*>(GetComponent<TextScript>(placeholder)));
    auto* hint = GetComponent<TextScript>(placeholder);
    EXPECT_EQ(hint->m_FontData->m_FontStyle, 2);
    EXPECT_FLOAT_EQ(reinterpret_cast<GraphicScript*>(hint)->m_Color.a, 0.5f);
    EXPECT_FALSE(field->m_TextComponent->m_FontData->m_RichText);
    EXPECT_EQ(field->m_TextComponent->m_FontData->m_HorizontalOverflow, 1) << "a single line overflows";
    EXPECT_EQ(GetComponent<ImageScript>(root)->m_Sprite, nullptr) << "a record without sprites fails nothing";
    for (GameObjectScript* child : {placeholder, text})
        EXPECT_EQ(Layer(child), Layer(root));
}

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
    GameObjectScript* handle = Child(Child(sliderRoot, 2), 0);
    EXPECT_EQ(Name(handle), DefaultControlsNames::kHandle);
    EXPECT_EQ(slider->m_HandleRect, reinterpret_cast<RectTransformScript*>(GetTransform(handle)));
    EXPECT_EQ(slider->m_FillRect, reinterpret_cast<RectTransformScript*>(GetTransform(Child(Child(sliderRoot, 1), 0))));
    EXPECT_EQ(slider->base.m_TargetGraphic, reinterpret_cast<GraphicScript*>(GetComponent<ImageScript>(handle)));
    EXPECT_EQ(slider->m_Direction, 0);

    GameObjectScript* barRoot = Kept(DefaultControlsCreateScrollbar(none));
    auto* bar = GetComponent<ScrollbarScript>(barRoot);
    ASSERT_NE(bar, nullptr);
    GameObjectScript* barHandle = Child(Child(barRoot, 0), 0);
    EXPECT_EQ(Name(barHandle), DefaultControlsNames::kHandle) << "named like the slider's handle";
    EXPECT_EQ(bar->m_HandleRect, reinterpret_cast<RectTransformScript*>(GetTransform(barHandle)));
}
} // namespace
