#pragma once
// The engine's start-up splash screen: a background colour (or a slowly
// zooming background texture), the logos of the player settings one after
// the other, the engine logo below them or alone, and a half-second fade that
// uncovers the first scene. Driven by the time since start-up and the
// player settings' splash fields. Main thread only.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>

class Sprite;
class Texture;
class Texture2D;
struct SplashScreenLogo;

enum SplashScreenState
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFadingOut = 2,
    kSplashFinished = 3,
};

void BeginSplashScreen();
// Fades out for 0.5 seconds from now.
void BeginSplashScreenFade();
// The logo phase is over (fading or finished).
bool IsSplashScreenFadeComplete();
// Advances the timer; true once the splash is over (at once when it is off
// and never started).
bool IsSplashScreenFinished();
void UpdateTimer();
bool GetShouldShowSplashScreen();
// Pausing keeps the current step's remaining time for the resume.
void SetSplashScreenStatePaused(bool paused);
Texture2D* GetSplashScreenBackground(const Rectf& screen);
ColorRGBAf GetSplashScreenBackgroundColor();
Rectf GetSplashScreenBackgroundUvs(const Rectf& screen);
// The per-frame entry of the player's overlay step.
void DrawSplashFrame();
void DrawSplashScreen(bool clear);
void UnloadVorlaLogo();

SplashScreenState GetSplashScreenState();
// The length of the logo phase (seconds).
float GetSplashScreenTotalDuration();

// Where the logos go on a screen of width w and height h: the listed logo's
// rectangle (and scale) and the engine logo's rectangle, combined or alone.
struct SplashScreenLogoLayout
{
    Rectf area;
    Rectf combinedLogo;
    Rectf combinedEngineLogo;
    Rectf aloneEngineLogo;
};
SplashScreenLogoLayout CalculateSplashScreenLogoLayout(float width, float height);
// The quad DrawAnimatedLogo draws, or false when nothing is drawn.
bool CalculateAnimatedLogoQuad(const Rectf& rect, float aspect, float scale, bool zoom, float logoZoom, float now,
                               float start, float end, bool alignBottom, Rectf& quad, float& alpha);

// Tests drive the splash with their own clock (seconds since start-up) and
// engine logo; null restores the defaults.
void SetSplashScreenClockForTesting(double (*clock)());
void SetSplashScreenEngineLogoLoaderForTesting(Sprite* (*loader)());
// Back to state 0 with nothing loaded.
void ResetSplashScreenForTesting();
