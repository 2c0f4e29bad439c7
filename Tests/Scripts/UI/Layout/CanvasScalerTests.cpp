// The canvas scaler on a real root canvas and the screen manager the player
// uses: its three scale modes, the setters' limits, the world-space case and
// the neutral values on disable.
#include "Scripts/UI/Layout/CanvasScaler.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Scripts/UI/Layout/LayoutTestSupport.h"

#include <cmath>

using namespace UITests;
using namespace UIScripts;
using VorlaEngineScripts::Vector2Script;

namespace
{
// The density hook is a bare function with no access to a fixture, so the value it reports lives
// at file scope. Every SetUp resets it through Screen, so one test's density doesn't carry over
// into the next.
float s_Dpi = 0.0f;
float TestDpi()
{
    return s_Dpi;
}

struct ScalerFixture : LayoutFixture
{
    GameObject* canvasObject = nullptr;
    UI::Canvas* canvas = nullptr;
    CanvasScalerScript* scaler = nullptr;

    void SetUp() override
    {
        LayoutFixture::SetUp();
        InitScreenManager();
        // The hooks are read, changed and written back as a whole, so replacing the density leaves
        // the other platform hooks as they were.
        ScreenManagerPlatformHooks hooks = GetScreenManagerPlatformHooks();
        hooks.deviceDPI = &TestDpi;
        SetScreenManagerPlatformHooks(hooks);
        // Against an 800x600 reference this screen gives a width ratio of 2 and a height ratio of
        // 1, so a result shows which axis was used. A density of 0 stands for a device that
        // reports none.
        Screen(1600, 600, 0.0f);
        canvasObject = &Object("canvas");
        canvas = static_cast<UI::Canvas*>(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()));
        ASSERT_NE(canvas, nullptr);
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        scaler = reinterpret_cast<CanvasScalerScript*>(AddUI(*canvasObject, "CanvasScaler"));
        ASSERT_NE(scaler, nullptr);
    }
    static void Screen(int width, int height, float dpi)
    {
        g_ViewInfo.width = width;
        g_ViewInfo.height = height;
        s_Dpi = dpi;
    }
    // Runs one frame's work by calling the script method by name. An empty exception class means
    // the call threw nothing.
    void Update() { EXPECT_EQ(CallOn(scaler, "Update").ExceptionClass(), ""); }
};

TEST(CanvasScalerFactor, ScreenSizeAgainstTheReferenceByMatchMode)
{
    struct Case
    {
        Vector2Script screen;
        int32_t mode;
        float weight;
        float factor;
    };
    // At 1600x600 the ratios are 2 and 1. In mode 0 the weight blends them as powers: 0 gives 2, 1
    // gives 1, and 0.5 gives 2^0.5 * 1^0.5 = sqrt(2). A weight of 3 is held to 1. Mode 1 takes the
    // smaller ratio, mode 2 the larger, and an unknown mode such as 7 yields 0. At 1600x1200 both
    // ratios are 2, so neither mode nor weight matters.
    const Case cases[] = {
        {{1600, 1200}, 0, 0.0f, 2.0f},   {{1600, 1200}, 0, 0.7f, 2.0f},   {{1600, 1200}, 1, 0.0f, 2.0f},
        {{1600, 1200}, 2, 0.0f, 2.0f},   {{1600, 600}, 0, 0.0f, 2.0f},    {{1600, 600}, 0, 1.0f, 1.0f},
        {{1600, 600}, 0, 0.5f, std::sqrt(2.0f)}, {{1600, 600}, 0, 3.0f, 1.0f}, {{1600, 600}, 1, 0.0f, 1.0f},
        {{1600, 600}, 2, 0.0f, 2.0f},    {{1600, 600}, 7, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CanvasScalerScreenSizeFactor(c.screen, {800, 600}, c.mode, c.weight), c.factor)
            << c.screen.x << "x" << c.screen.y << " mode " << c.mode << " weight " << c.weight;
}

TEST_F(ScalerFixture, ScaleWithScreenSizeWritesTheCanvasAndDisablingRestoresIt)
{
    // Only the scale mode is set here, so the expected 2 also relies on the component's default
    // reference resolution and match settings.
    scaler->m_UiScaleMode = 1;
    Update();
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 2.0f);
    EXPECT_FLOAT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);

    // No Update runs between the toggles and the checks, so the canvas must change inside the
    // enable and disable handling itself.
    VorlaEngineScripts::SetEnabled(&scaler->base.base.base, false);
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 1.0f);
    VorlaEngineScripts::SetEnabled(&scaler->base.base.base, true);
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 2.0f) << "enabling handles at once";

    // 1125/375 and 2436/812 are both 3, so the result is the same for any match weight.
    Screen(1125, 2436, 458.0f);
    scaler->m_ReferenceResolution = {375, 812};
    Update();
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 3.0f);
}

// Frames that repeat the last screen and settings reuse the factor; any one
// input changed, or all of them changed back, gives the factor anew.
TEST_F(ScalerFixture, ScaleWithScreenSizeFollowsEachInputFrameByFrame)
{
    struct Case
    {
        int width;
        int height;
        Vector2Script reference;
        int32_t mode;
        float weight;
        float factor;
    };
    // Row order matters, because each row is checked against the state left by the one before.
    // Rows two and eleven repeat their predecessor, while the ninth changes reference, mode and
    // weight together. With the 400x300 reference the ratios are 4 and 2, and mode 2 takes 4.
    const Case cases[] = {
        {1600, 600, {800, 600}, 0, 0.0f, 2.0f},
        {1600, 600, {800, 600}, 0, 0.0f, 2.0f},
        {1600, 600, {800, 600}, 0, 1.0f, 1.0f},
        {1600, 1200, {800, 600}, 0, 1.0f, 2.0f},
        {1600, 600, {800, 600}, 0, 0.5f, std::sqrt(2.0f)},
        {1600, 600, {800, 600}, 1, 0.5f, 1.0f},
        {1600, 600, {800, 600}, 2, 0.5f, 2.0f},
        {1600, 600, {400, 300}, 2, 0.5f, 4.0f},
        {1600, 600, {800, 600}, 0, 0.0f, 2.0f},
        {800, 600, {800, 600}, 0, 0.0f, 1.0f},
        {800, 600, {800, 600}, 0, 0.0f, 1.0f},
    };
    scaler->m_UiScaleMode = 1;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        Screen(c.width, c.height, 0.0f);
        scaler->m_ReferenceResolution = c.reference;
        scaler->m_ScreenMatchMode = c.mode;
        scaler->m_MatchWidthOrHeight = c.weight;
        Update();
        EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), c.factor) << "frame " << i;
        // The remembered factor must equal the one on the canvas on repeated frames too, since it
        // is what they reuse.
        EXPECT_FLOAT_EQ(scaler->m_PrevScaleFactor, c.factor) << "frame " << i;
    }
}

TEST_F(ScalerFixture, ConstantPhysicalSizeFollowsTheScreenDensity)
{
    struct Case
    {
        int32_t unit;
        float dpi;
        float factor;
        float pixelsPerUnit;
    };
    // The factor is density over units per inch: 326/72 for unit 3, and 254/2.54 = 100 for unit 0.
    // Pixels per unit scale the default 100 by units per inch over the default sprite density of
    // 96, so unit 3 gives 100 * 72/96 = 75 whatever the screen density.
    const Case cases[] = {
        {3, 326.0f, 326.0f / 72.0f, 75.0f},
        {3, 0.0f, 96.0f / 72.0f, 75.0f},   // the fallback density
        {0, 254.0f, 100.0f, 2.54f * 100.0f / 96.0f},
    };
    scaler->m_UiScaleMode = 2;
    for (const Case& c : cases)
    {
        Screen(1125, 2436, c.dpi);
        scaler->m_PhysicalUnit = c.unit;
        Update();
        EXPECT_NEAR(canvas->GetScaleFactor(), c.factor, 1e-4) << c.unit << " at " << c.dpi;
        EXPECT_NEAR(canvas->GetReferencePixelsPerUnit(), c.pixelsPerUnit, 1e-4) << c.unit << " at " << c.dpi;
    }
    EXPECT_NEAR(canvas->GetScaleFactor(), 100.0f, 1e-4);
}

TEST_F(ScalerFixture, AWorldCanvasTakesTheDynamicPixelsPerUnitWhateverTheMode)
{
    canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    // Scaling with this screen size would give 2, so reading 4 shows that the world-space case
    // overrides the mode.
    scaler->m_UiScaleMode = 1;
    scaler->m_DynamicPixelsPerUnit = 4.0f;
    Update();
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 4.0f);
}

TEST_F(ScalerFixture, SettersKeepTheirLimits)
{
    // Both components are closer to zero than the limit of 0.00001. Zero moves to the positive
    // limit, while the negative value keeps its sign.
    Vector2Script tiny{0.0f, -0.000001f};
    // The limits belong to the setters, so they are called by name here; the direct field writes
    // in the other tests bypass them.
    CallOn(scaler, "set_referenceResolution", {&tiny});
    EXPECT_EQ(scaler->m_ReferenceResolution.x, 0.00001f);
    EXPECT_EQ(scaler->m_ReferenceResolution.y, -0.00001f);
    float zero = 0.0f;
    CallOn(scaler, "set_scaleFactor", {&zero});
    EXPECT_EQ(scaler->m_ScaleFactor, 0.01f);
    CallOn(scaler, "set_defaultSpriteDPI", {&zero});
    EXPECT_EQ(scaler->m_DefaultSpriteDPI, 1.0f);
    float match = 0.25f;
    CallOn(scaler, "set_matchWidthOrHeight", {&match});
    EXPECT_EQ(scaler->m_MatchWidthOrHeight, 0.25f);
    EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 1.0f) << "setters store without applying";
}
} // namespace
