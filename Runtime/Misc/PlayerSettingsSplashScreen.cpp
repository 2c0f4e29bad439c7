#include "Runtime/Misc/PlayerSettingsSplashScreen.h"

#include "Runtime/Serialize/TransferFunctions.h"

const ColorRGBAf kDefaultSplashBackgroundColor(35.0f / 255.0f, 31.0f / 255.0f, 32.0f / 255.0f, 1.0f);
const ColorRGBAf kEbonyClayBackgroundColor(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);

PlayerSettingsSplashScreen::PlayerSettingsSplashScreen(PlayerSettings* owner)
    : m_SplashScreenBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f),
      m_ShowVorlaSplashScreen(false),
      m_ReservedFlag(false),
      m_ReservedValue(0.0f),
      m_SplashScreenAnimation(0),
      m_SplashScreenLogoStyle(0),
      m_SplashScreenDrawMode(0),
      m_SplashScreenBackgroundAnimationZoom(0.0f),
      m_SplashScreenLogoAnimationZoom(0.0f),
      m_SplashScreenBackgroundLandscapeAspect(0.0f),
      m_SplashScreenBackgroundPortraitAspect(0.0f),
      m_SplashScreenBackgroundLandscapeUvs(0.0f, 0.0f, 0.0f, 0.0f),
      m_SplashScreenBackgroundPortraitUvs(0.0f, 0.0f, 0.0f, 0.0f),
      m_SplashScreenLogos(kMemManager),
      m_Owner(owner)
{
}

void PlayerSettingsSplashScreen::Reset()
{
    m_SplashScreenBackgroundColor = kDefaultSplashBackgroundColor;
    m_ShowVorlaSplashScreen = true;
    m_SplashScreenAnimation = kAnimationDolly;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenLogos.clear();
    m_SplashScreenBackgroundLandscape = PPtr<Texture2D>();
    m_SplashScreenBackgroundPortrait = PPtr<Texture2D>();
    m_VirtualRealitySplashScreen = PPtr<Texture2D>();
}

template<class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(logo, "logo");
    transfer.Transfer(duration, "duration", kAlignAfterField);
}

template<class TransferFunction>
void PlayerSettingsSplashScreen::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // Old projects stored the previous default colour; it stands for the current one.
        if (transfer.IsVersionSmallerOrEqual(12) && m_SplashScreenBackgroundColor == kEbonyClayBackgroundColor)
            m_SplashScreenBackgroundColor = kDefaultSplashBackgroundColor;
    }
    if constexpr (TransferFunction::IsGeneratingTypeTree() || TransferFunction::IsSafeBinaryRead())
    {
        transfer.Transfer(m_ShowVorlaSplashScreen, "m_ShowVorlaSplashScreen", kAlignAfterField);
    }
    else
    {
        transfer.Transfer(m_ShowVorlaSplashScreen, "m_ShowVorlaSplashScreen");
        transfer.Transfer(m_ReservedFlag, "reserved", kAlignAfterField);
        transfer.Transfer(m_ReservedValue, "reserved");
    }
    transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
    transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
    transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode", kAlignAfterField);
    transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
    transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
    transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
    transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
    transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
    transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos", kAlignAfterField);
    transfer.Transfer(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape");
    transfer.Transfer(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait");
    transfer.Transfer(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen");
}

VORLA_INSTANTIATE_TRANSFER(SplashScreenLogo)
VORLA_INSTANTIATE_TRANSFER(PlayerSettingsSplashScreen)
