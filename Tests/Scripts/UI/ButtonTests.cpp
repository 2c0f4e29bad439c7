// Buttons on an overlay canvas: which clicks raise the click event, and the
// pressed look a submit shows for the fade time.
#include "Scripts/UI/Button.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"
#include "Tests/Scripts/UI/WidgetTestSupport.h"

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
// Hooks one recording listener, tag 1, to the button's click event. JoinedEvents() therefore reads
// "1:click" after a single click and stays the same for as long as no further click is raised.
struct ButtonTest : WidgetTest
{
    ButtonScript* button = nullptr;
    WidgetListener* listener = nullptr;
    void SetUp() override
    {
        WidgetTest::SetUp();
        button = reinterpret_cast<ButtonScript*>(NewWidget("Button"));
        ASSERT_NE(button, nullptr);
        listener = NewListener(1);
        AddVorlaEventListener(button->m_OnClick, ClickAction(listener));
    }
    // Reads where the running tween is heading, not the tint of the moment, so a test learns the
    // state being faded to without waiting for the fade. With no tween running the expectation
    // fails.
    ColorScript TweenTarget()
    {
        ColorScript target{};
        float duration = 0.0f;
        EXPECT_TRUE(RunningTween(&button->base, target, duration));
        return target;
    }
};

TEST_F(ButtonTest, OnlyLeftClicksOfAnActiveInteractableButtonClick)
{
    ButtonOnPointerClick(button, Pointer(1));
    EXPECT_EQ(JoinedEvents(), "") << "right";
    ButtonOnPointerClick(button, Pointer(2));
    EXPECT_EQ(JoinedEvents(), "") << "middle";
    // The left click goes through the managed method, looked up by name, so the class binding is
    // covered along with the native function called above.
    Outcome managed = Call(UIClass("Button"), "OnPointerClick", button, {Pointer(0)});
    EXPECT_EQ(managed.exception, nullptr);
    EXPECT_EQ(JoinedEvents(), "1:click");
    SelectableSetInteractable(&button->base, false);
    ButtonOnPointerClick(button, Pointer(0));
    EXPECT_EQ(JoinedEvents(), "1:click") << "not interactable";
}

TEST_F(ButtonTest, ASubmitShowsPressedUntilTheFadeTimeHasPassed)
{
    const ColorBlockScript colors = DefaultColorBlock();
    Frame(0.0f);
    ButtonOnSubmit(button, nullptr);
    EXPECT_EQ(JoinedEvents(), "1:click");
    EXPECT_EQ(Channels(TweenTarget()), Channels(colors.m_PressedColor));
    Frame(0.05f);
    Frame(0.06f);
    EXPECT_EQ(Channels(TweenTarget()), Channels(colors.m_PressedColor)) << "0.11 s counted, the restore comes next frame";
    Frame();
    EXPECT_EQ(Channels(TweenTarget()), Channels(colors.m_NormalColor)) << "back to the stored state";

    ColorBlockScript instant = colors;
    instant.m_FadeDuration = 0.0f;
    SelectableSetColors(&button->base, instant);
    ButtonOnSubmit(button, nullptr);
    // The tint itself is read here because TweenTarget() expects a running tween.
    EXPECT_EQ(Channels(Tint(&button->base)), Channels(colors.m_NormalColor)) << "with fade 0 no pressed look at all";
}

TEST_F(ButtonTest, AListenerThatDisablesTheButtonGetsOneClickAndNoPressedLook)
{
    // The listener disables the button from inside the click event, so whatever the submit does
    // after raising it runs on a disabled button.
    listener->disableOnClick = &button->base.base.base.base;
    Frame(0.0f);
    ButtonOnSubmit(button, nullptr);
    EXPECT_EQ(JoinedEvents(), "1:click");
    EXPECT_EQ(Channels(Tint(&button->base)), (std::vector<float>{1, 1, 1, 1})) << "disabling cleared the state to white";
    ColorScript target{};
    float duration = 0.0f;
    const bool tweening = RunningTween(&button->base, target, duration);
    // Only a tween towards the pressed colour fails; no tween, or one towards another colour, is
    // accepted.
    EXPECT_FALSE(tweening && Channels(target) == Channels(DefaultColorBlock().m_PressedColor)) << "no pressed fade follows";
    Frame(1.0f);
    EXPECT_EQ(Channels(Tint(&button->base)), (std::vector<float>{1, 1, 1, 1}));
}
} // namespace
