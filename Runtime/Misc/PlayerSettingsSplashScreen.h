#pragma once
// The start-up splash screen's settings: a member of the player settings whose
// fields are stored inline in the player-settings record. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"

#include <cstdint>

class PlayerSettings;
class Sprite;
class Texture2D;

// The texture and sprite classes are not in this build; their references
// still carry the stored type names.
template<>
inline const char* PPtrTypeString<Texture2D>()
{
    return "PPtr<Texture2D>";
}
template<>
inline const char* PPtrTypeString<Sprite>()
{
    return "PPtr<Sprite>";
}

extern const ColorRGBAf kDefaultSplashBackgroundColor;
extern const ColorRGBAf kEbonyClayBackgroundColor;

struct SplashScreenLogo
{
    DECLARE_SERIALIZE(SplashScreenLogo)
    PPtr<Sprite> logo;
    float duration = 0.0f;
};

class PlayerSettingsSplashScreen
{
public:
    enum SplashScreenAnimation
    {
        kAnimationStatic = 0,
        kAnimationDolly = 1,
        kAnimationCustom = 2,
    };

    // Keeps the owner; empty logo list, all-zero rectangles, null images.
    explicit PlayerSettingsSplashScreen(PlayerSettings* owner);

    // Every default, and the logo list emptied with its storage released.
    void Reset();
    void CheckConsistency() {}

    bool GetShowVorlaSplashScreen() const { return m_ShowVorlaSplashScreen; }
    float GetSplashScreenBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetSplashScreenBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    const Rectf& GetSplashScreenBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetSplashScreenBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    PPtr<Texture2D> GetSplashScreenBackgroundLandscape() const { return m_SplashScreenBackgroundLandscape; }
    PPtr<Texture2D> GetSplashScreenBackgroundPortrait() const { return m_SplashScreenBackgroundPortrait; }
    PlayerSettings* GetOwner() const { return m_Owner; }

    // The fields in their stored order, for every transfer kind; the player
    // settings call it between the cursor hotspot and the tracking-loss image.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowVorlaSplashScreen;
    // Stored by layout only, between the show flag and the animation; type
    // trees do not name them. The values last read are written back.
    bool m_ReservedFlag;
    float m_ReservedValue;
    // Enumerations, stored as 32-bit integers.
    int32_t m_SplashScreenAnimation;
    int32_t m_SplashScreenLogoStyle;
    int32_t m_SplashScreenDrawMode;
    float m_SplashScreenBackgroundAnimationZoom;
    float m_SplashScreenLogoAnimationZoom;
    float m_SplashScreenBackgroundLandscapeAspect;
    float m_SplashScreenBackgroundPortraitAspect;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    dynamic_array<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Texture2D> m_SplashScreenBackgroundLandscape;
    PPtr<Texture2D> m_SplashScreenBackgroundPortrait;
    PPtr<Texture2D> m_VirtualRealitySplashScreen;

private:
    PlayerSettings* m_Owner;
};
