/*
 * Tests the splash screen with the clock and the engine logo loader replaced, so that timing
 * depends on s_Now alone. The fixture builds player settings, a texture and sprites, installs the
 * settings as the current manager and resets the splash state before and after each test. Timing
 * tests begin the splash, move s_Now and call UpdateTimer; the layout and colour tests call the
 * calculations directly.
 */
#include "Runtime/Graphics/SplashScreen.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"

#include <gtest/gtest.h>

using namespace texturetests;

namespace
{
// Time stands still unless a test or Until moves it.
double s_Now = 0;
double Clock()
{
    return s_Now;
}
Sprite* s_EngineLogo = nullptr;
Sprite* EngineLogo()
{
    return s_EngineLogo;
}

template<class T>
T* NewObject()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

class SplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureClasses();
        // Runs once per process. The lookup by type ID skips the registration when Sprite is
        // already known, and a newly registered type is initialised before any sprite is produced.
        static const bool sprites = [] {
            if (TypeManager::Get().FindTypeByPersistentTypeID(213) == nullptr)
            {
                RegisterClass_Sprite();
                TypeManager::Get().InitializeAllTypes();
                TypeManager::Get().CallInitializeTypes();
            }
            return true;
        }();
        (void)sprites;
        m_Settings = NewObject<PlayerSettings>();
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
        PlayerSettingsSplashScreen& splash = Splash();
        splash.m_ReservedFlag = true;   // the engine logo is shown
        splash.m_ReservedValue = 1.0f;  // overlay opacity
        m_Texture = NewTexture2D("VorlaSplash-cube.png");
        m_Texture->InitTexture(200, 100, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
        s_EngineLogo = NewSprite(Rectf(0, 0, 200, 100));
        s_Now = 0;
        ResetSplashScreenForTesting();
        SetSplashScreenClockForTesting(&Clock);
        SetSplashScreenEngineLogoLoaderForTesting(&EngineLogo);
    }
    void TearDown() override
    {
        ResetSplashScreenForTesting();
        SetSplashScreenClockForTesting(nullptr);
        SetSplashScreenEngineLogoLoaderForTesting(nullptr);
        // The manager pointer is cleared before the settings are destroyed, so it is not left
        // pointing at a dead object.
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        // Sprites go before m_Texture, which they were initialised from.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        DestroySingleObject(s_EngineLogo);
        DestroyTexture(m_Texture);
        DestroySingleObject(m_Settings);
    }
    PlayerSettingsSplashScreen& Splash() { return m_Settings->GetSplashScreenSettings(); }
    // The caller has to arrange the destruction: AddLogo puts its sprite in m_Objects, and the
    // engine logo is destroyed by name in TearDown.
    Sprite* NewSprite(const Rectf& rect)
    {
        Sprite* sprite = NewObject<Sprite>();
        sprite->Initialize(m_Texture, rect, Vector2f(0.5f, 0.5f), 100, 0, kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0),
                           -1, false, nullptr, nullptr, false);
        return sprite;
    }
    void AddLogo(float duration)
    {
        Sprite* sprite = NewSprite(Rectf(0, 0, 100, 100));
        m_Objects.push_back(sprite);
        SplashScreenLogo entry;
        entry.logo = sprite;
        entry.duration = duration;
        Splash().m_SplashScreenLogos.push_back(entry);
    }
    // The time at which the state first differs from `state`, stepping 1/60 s.
    double Until(SplashScreenState state)
    {
        // The limit of 60 seconds ends the loop if the state never changes, so the test fails
        // instead of hanging.
        while (GetSplashScreenState() == state && s_Now < 60)
        {
            // 1/64 is exact in binary, so the steps add up without rounding error: from zero, 128
            // of them give exactly 2.0.
            s_Now += 1.0 / 64;
            UpdateTimer();
        }
        // This is the clock reading, not the time spent in the state, so a half-second fade after
        // two seconds of logos is expected at 2.5.
        return s_Now;
    }
    PlayerSettings* m_Settings = nullptr;
    Texture2D* m_Texture = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(SplashScreenTest, WithoutLogosTheEngineLogoShowsAloneForTwoSecondsThenFades)
{
    EXPECT_FALSE(IsSplashScreenFinished() && GetSplashScreenState() != kSplashNotStarted);
    BeginSplashScreen();
    EXPECT_EQ(kSplashShowingLogos, GetSplashScreenState());
    EXPECT_FLOAT_EQ(2.0f, GetSplashScreenTotalDuration());
    EXPECT_NEAR(2.0, Until(kSplashShowingLogos), 1.0 / 64);
    EXPECT_EQ(kSplashFadingOut, GetSplashScreenState());
    // The fade already counts as complete while the state is fading out; the splash is finished
    // half a second later.
    EXPECT_TRUE(IsSplashScreenFadeComplete());
    EXPECT_NEAR(2.5, Until(kSplashFadingOut), 1.0 / 64);
    EXPECT_TRUE(IsSplashScreenFinished());
}

TEST_F(SplashScreenTest, ListedLogosLastAtLeastTwoSecondsEach)
{
    AddLogo(1.0f);
    AddLogo(5.0f);
    BeginSplashScreen();
    // The one-second logo is raised to the two-second minimum: 2 + 5 = 7.
    EXPECT_FLOAT_EQ(7.0f, GetSplashScreenTotalDuration());
    EXPECT_NEAR(7.0, Until(kSplashShowingLogos), 1.0 / 32);
    EXPECT_NEAR(7.5, Until(kSplashFadingOut), 1.0 / 32);
}

TEST_F(SplashScreenTest, APauseKeepsTheLogosRemainingTime)
{
    BeginSplashScreen();
    s_Now = 1.0;
    UpdateTimer();
    SetSplashScreenStatePaused(true);
    // Well past the two seconds at which an unpaused splash would have left this state.
    s_Now = 4.0;
    UpdateTimer();
    EXPECT_EQ(kSplashShowingLogos, GetSplashScreenState());
    SetSplashScreenStatePaused(false);
    s_Now = 4.9;
    UpdateTimer();
    EXPECT_EQ(kSplashShowingLogos, GetSplashScreenState());
    // One of the two seconds had run before the pause, so the other runs from 4.0 to 5.0.
    EXPECT_NEAR(5.0, Until(kSplashShowingLogos), 1.0 / 32);
}

TEST_F(SplashScreenTest, AnUnshownSplashThatNeverStartedIsFinished)
{
    Splash().m_ShowVorlaSplashScreen = false;
    EXPECT_FALSE(GetShouldShowSplashScreen());
    EXPECT_TRUE(IsSplashScreenFinished());
    // Whether a splash that never started counts as finished is worked out from the setting on
    // each call, so turning it back on reverses the answer.
    Splash().m_ShowVorlaSplashScreen = true;
    EXPECT_FALSE(IsSplashScreenFinished());
}

TEST(SplashScreenLayout, LogoRectanglesOnATallScreen)
{
    const SplashScreenLogoLayout layout = CalculateSplashScreenLogoLayout(1000, 2000);
    // The area is 1500 high and centred in the 2000 of the screen: (2000 - 1500) / 2 = 250.
    EXPECT_EQ(Rectf(0, 250, 1000, 1500), layout.area);
    EXPECT_EQ(Rectf(0, 1000, 1000, 1000), layout.combinedLogo);
    EXPECT_FLOAT_EQ(557.5f, layout.combinedEngineLogo.y);
    EXPECT_FLOAT_EQ(210.0f, layout.combinedEngineLogo.height);
    EXPECT_FLOAT_EQ(1000.0f, layout.combinedEngineLogo.width);
    // Shown alone, the engine logo is centred: (2000 - 210) / 2 = 895.
    EXPECT_FLOAT_EQ(895.0f, layout.aloneEngineLogo.y);
    EXPECT_FLOAT_EQ(210.0f, layout.aloneEngineLogo.height);
}

TEST(SplashScreenLayout, AnimatedLogosFadeOverPointEightSecondsAndFitTheirAspect)
{
    Rectf quad;
    float alpha;
    // A 2 s step: in over the first 0.8 s, out over the last.
    ASSERT_TRUE(CalculateAnimatedLogoQuad(Rectf(0, 0, 1000, 1000), 2.0f, 1.0f, false, 0, 0.4f, 0, 2, false, quad, alpha));
    // 0.4 s into the 0.8 s fade gives 0.5.
    EXPECT_FLOAT_EQ(0.5f, alpha);
    // An aspect of 2 in a square of 1000 fits the width, giving a height of 500, centred at y =
    // (1000 - 500) / 2 = 250.
    EXPECT_EQ(Rectf(0, 250, 1000, 500), quad);
    ASSERT_TRUE(CalculateAnimatedLogoQuad(Rectf(0, 0, 1000, 1000), 2.0f, 1.0f, false, 0, 1.0f, 0, 2, false, quad, alpha));
    EXPECT_FLOAT_EQ(1.0f, alpha);
    // The end of the step is exclusive: at exactly 2 s there is no quad to draw.
    EXPECT_FALSE(CalculateAnimatedLogoQuad(Rectf(0, 0, 1000, 1000), 2.0f, 1.0f, false, 0, 2.0f, 0, 2, false, quad, alpha));
    // Zoomed and scaled, aligned to the bottom.
    ASSERT_TRUE(CalculateAnimatedLogoQuad(Rectf(0, 100, 1000, 500), 1.0f, 0.8f, true, 0.6f, 1.0f, 0, 2, true, quad, alpha));
    // The zoom divides the scale: 0.8 / 1.03 is about 0.777, so the quad is about 388 high in a
    // rectangle of 500.
    const float q = 0.8f / (1 * 0.6f * 0.05f + 1);
    // The two products cancel, so the expected y is 100, the rectangle's own edge, with no
    // centring offset.
    EXPECT_NEAR(100 + 0, quad.y - (q * 500 - q * 500) / 2, 1e-3f);
    EXPECT_NEAR(q * 500, quad.height, 1e-3f);
}

TEST_F(SplashScreenTest, BackgroundColourAndUVs)
{
    PlayerSettingsSplashScreen& splash = Splash();
    splash.m_SplashScreenLogoStyle = 1;
    splash.m_ReservedValue = 1.0f;
    splash.m_SplashScreenBackgroundColor = ColorRGBAf(0.9f, 0.9f, 0.9f, 1);
    ColorRGBAf c = GetSplashScreenBackgroundColor();
    // Style 1 darkens a light background: grey 0.9 comes out as 0.5, and alpha stays at 1.
    EXPECT_NEAR(0.5f, c.r, 1e-5f);
    EXPECT_NEAR(0.5f, c.b, 1e-5f);
    EXPECT_NEAR(1.0f, c.a, 1e-5f);
    // Another style lightens a dark colour; opacity 0 leaves it alone.
    splash.m_SplashScreenLogoStyle = 0;
    splash.m_SplashScreenBackgroundColor = ColorRGBAf(0.2f, 0.2f, 0.2f, 1);
    c = GetSplashScreenBackgroundColor();
    // t is 1 - 0.625 = 0.375, the blend towards white: 0.375 + 0.2 * 0.625 = 0.5, the same grey
    // that the light colour reached.
    const float t = 1 - 0.5f / 0.8f;
    EXPECT_NEAR(t + 0.2f * (1 - t), c.r, 1e-5f);
    // A negative opacity acts like zero, so the colour comes back unchanged.
    splash.m_ReservedValue = -3.0f;
    EXPECT_EQ(ColorRGBAf(0.2f, 0.2f, 0.2f, 1), GetSplashScreenBackgroundColor());

    splash.m_SplashScreenBackgroundLandscapeAspect = 2;
    splash.m_SplashScreenBackgroundLandscapeUvs = Rectf(0, 0, 1, 1);
    const Rectf uvs = GetSplashScreenBackgroundUvs(Rectf(0, 0, 1000, 1000));
    // An image twice as wide as high fills a square by showing half its width, from (1 - 0.5) / 2
    // = 0.25.
    EXPECT_EQ(Rectf(0.25f, 0, 0.5f, 1), uvs);
}
