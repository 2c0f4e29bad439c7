/*
 * Runs the splash screen as a state machine kept in file-level variables: not started, showing
 * logos, fading out, finished. DrawSplashFrame first asks whether the sequence is over, which also
 * advances the timer once it has begun, and then either draws or drops the engine logo.
 * UpdateTimer starts the sequence and steps through the configured logos, and the drawing code
 * uses the state it leaves behind. Opacity and zoom are computed from the clock at each draw, so
 * they do not depend on the frame rate. Where the player settings do not exist, built-in defaults
 * take their place.
 */
#include "Runtime/Graphics/SplashScreen.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const kEngineLogoName = "VorlaSplash-cube.png";
const ColorRGBAf kColorWhite(1, 1, 1, 1);
const ColorRGBAf kColorDark(0, 0, 0, 1);

SplashScreenState gSplashState = kSplashNotStarted;
// Start of the current step, which is one logo or the fade. Together with
// gSplashScreenStateDuration it tells UpdateTimer when to move on.
double gSplashScreenStateStartTime = 0;
// Start of the whole sequence; the background zoom and the combined engine logo run on this time,
// not on the step's.
double gSplashScreenStartTime = 0;
double gSplashScreenStateDuration = 0;
// Has a meaning only while gSplashScreenStatePaused is true.
double gSplashScreenPauseTime = 0;
bool gSplashScreenStatePaused = false;
Sprite* gSplashScreenVorlaLogo = nullptr;
float gBackgroundZoom = 0;
float gLogoZoom = 0;
float gSplashScreenVorlaLogoAspect = 1;
float gSplashScreenTotalDuration = 0;
// True when the engine logo stays on screen below the configured logos for the whole sequence
// instead of having a step of its own.
bool gShowVorlaLogoCombined = false;
uint64_t gSplashScreenCurrentLogoIndex = 0;
Material* gGUIMaterial = nullptr;
// This texture and the aspect, UVs and colour below describe the current step and are set together
// by the two preset functions. With a null texture nothing is drawn, but the step still takes its
// time.
Texture2D* gSplashScreenCurrentLogo = nullptr;
float gSplashScreenCurrentLogoAspect = 1;
Rectf gSplashScreenCurrentLogoUvs;
ColorRGBAf gSplashScreenCurrentLogoColor(1, 1, 1, 1);

double (*s_Clock)() = nullptr;
Sprite* (*s_LogoLoader)() = nullptr;

double Now()
{
    return s_Clock != nullptr ? s_Clock() : GetTimeSinceStartup();
}

const PlayerSettingsSplashScreen* Settings()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? &settings->GetSplashScreenSettings() : nullptr;
}

// The engine-logo flag and the overlay opacity are the two stored slots that
// follow the show flag.
bool ShowVorlaLogo()
{
    const PlayerSettingsSplashScreen* s = Settings();
    return s != nullptr && s->m_ReservedFlag;
}

float OverlayOpacity()
{
    const PlayerSettingsSplashScreen* s = Settings();
    return s != nullptr ? s->m_ReservedValue : 0.0f;
}

int LogoStyle()
{
    const PlayerSettingsSplashScreen* s = Settings();
    return s != nullptr ? s->m_SplashScreenLogoStyle : 1;
}

// Width and height of the screen; 0 x 0 before the screen manager exists.
void ScreenSize(float& width, float& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

double StepDuration(float duration)
{
    // Every step lasts at least 2 seconds: 1.5 becomes 2, 5 stays 5. NaN needs its own test
    // because std::max would return it, and a step with a NaN duration has no usable end.
    return std::isnan(duration) ? 2.0 : std::max<double>(duration, 2.0);
}

Texture2D* SpriteTexture(Sprite* sprite)
{
    return sprite != nullptr ? static_cast<Texture2D*>(sprite->GetRenderData().texture) : nullptr;
}

Rectf SetUvRect(Sprite* sprite)
{
    Texture2D* texture = SpriteTexture(sprite);
    // Without a texture, or with one of zero size, the result is an empty rectangle and no
    // division by zero takes place.
    if (texture == nullptr || texture->GetDataWidth() == 0 || texture->GetDataHeight() == 0)
        return Rectf();
    const Rectf& r = sprite->GetRenderData().textureRect;
    const float w = float(texture->GetDataWidth()), h = float(texture->GetDataHeight());
    // Pixels become fractions of the texture: a 128 x 128 rectangle at (64, 32) in a 256 x 256
    // texture gives (0.25, 0.125, 0.5, 0.5).
    return Rectf(r.x / w, r.y / h, r.width / w, r.height / h);
}

float AspectOf(const Sprite& sprite)
{
    const Rectf& r = sprite.GetRect();
    // A sprite of zero height counts as square, so the aspect stays usable as a factor.
    return r.height != 0 ? r.width / r.height : 1.0f;
}

Sprite* LoadEngineLogo()
{
    if (s_LogoLoader != nullptr)
        return s_LogoLoader();
    return static_cast<Sprite*>(GetBuiltinResourceManager().GetResource(TypeOf<Sprite>(), kEngineLogoName));
}

void CreateSequentialVorlaLogoPresets(const SplashScreenLogo* entry)
{
    // entry is null when the engine logo is the sole step and no list entry gives a duration; the
    // 0 then becomes 2 seconds.
    gSplashScreenStateDuration = StepDuration(entry != nullptr ? entry->duration : 0.0f);
    gSplashScreenCurrentLogoAspect = gSplashScreenVorlaLogoAspect;
    gSplashScreenCurrentLogo = SpriteTexture(gSplashScreenVorlaLogo);
    gSplashScreenCurrentLogoColor = LogoStyle() != 0 ? kColorWhite : kColorDark;
    gSplashScreenCurrentLogoUvs = SetUvRect(gSplashScreenVorlaLogo);
}

// The return value steers the sequence: false means that the list has no such entry, on which
// UpdateTimer begins the fade and BeginSplashScreen falls back to the engine logo.
bool CreateLogoPresets(uint64_t index)
{
    const PlayerSettingsSplashScreen* s = Settings();
    if (s == nullptr || index >= s->m_SplashScreenLogos.size())
    {
        gSplashScreenCurrentLogo = nullptr;
        return false;
    }
    const SplashScreenLogo& entry = s->m_SplashScreenLogos[size_t(index)];
    Sprite* sprite = entry.logo;
    // An engine logo placed in the list gets its colour from the logo style; other sprites are
    // drawn in white, that is, with their own colours.
    if (sprite != nullptr && sprite == gSplashScreenVorlaLogo)
    {
        CreateSequentialVorlaLogoPresets(&entry);
        return true;
    }
    if (sprite != nullptr)
    {
        gSplashScreenCurrentLogoAspect = AspectOf(*sprite);
        gSplashScreenCurrentLogo = SpriteTexture(sprite);
        gSplashScreenCurrentLogoColor = kColorWhite;
        gSplashScreenCurrentLogoUvs = SetUvRect(sprite);
    }
    else
        gSplashScreenCurrentLogo = nullptr;
    // Set for an entry without a sprite as well, which thereby becomes a pause with background
    // alone.
    gSplashScreenStateDuration = StepDuration(entry.duration);
    return true;
}

void DrawQuad(const Rectf& r, Texture* texture, const ColorRGBAf& c, const Rectf& u)
{
    // Without the material, which BeginSplashScreen creates, or the shared pass context, nothing
    // is drawn.
    if (gGUIMaterial == nullptr || g_SharedPassContext == nullptr)
        return;
    static const Lumaq::FastPropertyName kMainTex("_MainTex");
    // Set before the pass is applied, so that the pass picks up this texture.
    gGUIMaterial->SetTexture(kMainTex, texture);
    gGUIMaterial->SetPassSlow(0, *g_SharedPassContext, 0);
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads, ShaderChannelMask((1u << kShaderChannelPosition) | (1u << kShaderChannelColor) |
                                                             (1u << kShaderChannelTexCoord0)));
    // The shader doubles the colour.
    device.ImmediateColor(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f);
    // Each texture coordinate comes before the vertex it belongs to. The corners run around the
    // rectangle from (x, y) over (x, y + height), and the UVs follow the same path.
    device.ImmediateTexCoordAll(u.x, u.y, 0);
    device.ImmediateVertex(r.x, r.y, 0);
    device.ImmediateTexCoordAll(u.x, u.y + u.height, 0);
    device.ImmediateVertex(r.x, r.y + r.height, 0);
    device.ImmediateTexCoordAll(u.x + u.width, u.y + u.height, 0);
    device.ImmediateVertex(r.x + r.width, r.y + r.height, 0);
    device.ImmediateTexCoordAll(u.x + u.width, u.y, 0);
    device.ImmediateVertex(r.x + r.width, r.y, 0);
    device.ImmediateEnd();
}

void DrawAnimatedLogo(const Rectf& rect, Texture2D* texture, const Rectf& uvs, ColorRGBAf color, float aspect,
                      float scale, bool zoom, float now, float start, float end, bool alignBottom)
{
    if (texture == nullptr)
        return;
    Rectf quad;
    float alpha;
    if (!CalculateAnimatedLogoQuad(rect, aspect, scale, zoom, gLogoZoom, now, start, end, alignBottom, quad, alpha))
        return;
    color.a = alpha;
    DrawQuad(quad, texture, color, uvs);
}
} // namespace

bool CalculateAnimatedLogoQuad(const Rectf& r, float aspect, float scale, bool zoom, float logoZoom, float now,
                               float start, float end, bool alignBottom, Rectf& quad, float& alpha)
{
    // The logo fades in over the first 0.8 seconds and out over the last 0.8. With start 10 and
    // end 12, the alpha is 0.5 at 10.4 and 1 at 11.
    alpha = std::clamp(std::min(end - now, now - start) / 0.8f, 0.0f, 1.0f);
    // Written as a negation so that NaN is rejected too. Outside the time span the alpha is 0, and
    // quad is left unset.
    if (!(alpha > 0))
        return false;
    // The logo shrinks slowly: with logoZoom 0.6, after 2 seconds z is 1 / (2 * 0.6 * 0.05 + 1),
    // about 0.94.
    const float z = zoom ? 1.0f / ((now - start) * logoZoom * 0.05f + 1.0f) : 1.0f;
    const float q = z * scale;
    const float bw = q * r.width, bh = q * r.height;
    const float bx = r.x + (r.width - bw) / 2;
    // alignBottom puts the scaled box on the lower edge of r; the logo is still centred inside
    // that box.
    const float by = alignBottom ? r.y : r.y + (r.height - bh) / 2;
    float qw, qh;
    // Fits the logo into the box without distortion. In a box of 400 x 100, an aspect of 2 is
    // limited by the height and gives 200 x 100, while an aspect of 8 is limited by the width and
    // gives 400 x 50.
    if (bh * aspect < bw)
    {
        qw = bh * aspect;
        qh = bh;
    }
    else
    {
        qw = bw;
        qh = bw / aspect;
    }
    quad = Rectf(bx + (bw - qw) / 2, by + (bh - qh) / 2, qw, qh);
    return true;
}

// For 1920 x 1080, n is 1080 and the area is 1500 x 1080 at (210, 0). The combined logo takes the
// upper half from y 540. Both engine logo boxes are 0.21 * 1080 = 226.8 high: the combined one
// starts at y 183.6, the lone one at 426.6, which centres it.
SplashScreenLogoLayout CalculateSplashScreenLogoLayout(float W, float H)
{
    SplashScreenLogoLayout layout;
    const float n = std::min(W, H);
    const Rectf A((W - n) / 4, (H - n) / 4, (W + n) / 2, (H + n) / 2);
    layout.area = A;
    layout.combinedLogo = Rectf(A.x, H / 2, A.width, H / 2);
    const float J = A.height / 4;
    const float K = J * (0.21f * n / J);
    layout.combinedEngineLogo = Rectf(A.x, A.y + 0.15f * A.height + J / 2 - K / 2, A.width, K);
    const float alone = A.height * (0.21f * n / A.height);
    layout.aloneEngineLogo = Rectf(A.x, A.y + A.height / 2 - alone / 2, A.width, alone);
    return layout;
}

void BeginSplashScreen()
{
    const double now = Now();
    gSplashState = kSplashShowingLogos;
    gSplashScreenStateStartTime = gSplashScreenStartTime = now;
    const PlayerSettingsSplashScreen* s = Settings();
    const int animation = s != nullptr ? s->m_SplashScreenAnimation : 1;
    // Mode 1 uses fixed zooms and is also what missing settings lead to, mode 2 takes the zooms
    // from the settings, and other values switch the zoom off.
    if (animation == 1)
    {
        gBackgroundZoom = 0.2f;
        gLogoZoom = 0.6f;
    }
    else if (animation == 2 && s != nullptr)
    {
        gBackgroundZoom = s->m_SplashScreenBackgroundAnimationZoom;
        gLogoZoom = s->m_SplashScreenLogoAnimationZoom;
    }
    else
        gBackgroundZoom = gLogoZoom = 0;

    gSplashScreenVorlaLogo = LoadEngineLogo();
    if (gSplashScreenVorlaLogo == nullptr)
        return;
    // Created once and kept, so a second start of the sequence uses the same material.
    if (gGUIMaterial == nullptr)
        if (Shader* shader = FindBuiltinShader("Hidden/Internal-GUITexture"))
            gGUIMaterial = Material::CreateMaterial(*shader, 61, false);
    gSplashScreenVorlaLogoAspect = AspectOf(*gSplashScreenVorlaLogo);

    double total = 0;
    bool listsEngineLogo = false;
    if (s != nullptr)
        for (const SplashScreenLogo& entry : s->m_SplashScreenLogos)
        {
            // Adds up the same clamped durations that the steps will use, so the total matches the
            // sequence: entries of 1 and 3 seconds give 2 + 3 = 5.
            total += StepDuration(entry.duration);
            // Compares instance IDs, where 0 stands for an entry without a logo.
            if (entry.logo.GetInstanceID() != 0 && entry.logo.GetInstanceID() == gSplashScreenVorlaLogo->GetInstanceID())
                listsEngineLogo = true;
        }
    // The minimum of 2 covers an empty list, where the engine logo alone runs for 2 seconds.
    gSplashScreenTotalDuration = float(std::max(total, 2.0));
    gShowVorlaLogoCombined = ShowVorlaLogo() && !listsEngineLogo;
    gSplashScreenCurrentLogoIndex = 0;
    if (CreateLogoPresets(0))
        return;
    // Reached with an empty list. The engine logo becomes the sole step, so the combined view is
    // turned off. If it is not wanted either, no duration is set here; on a first start it is
    // still 0 and UpdateTimer goes on to the fade at once.
    if (ShowVorlaLogo())
    {
        gShowVorlaLogoCombined = false;
        CreateSequentialVorlaLogoPresets(nullptr);
    }
}

// Ends the logos early, whatever step is running. The 0.5 seconds match the value in UpdateTimer,
// and DrawSplashScreen relies on them when it turns elapsed time into alpha.
void BeginSplashScreenFade()
{
    gSplashState = kSplashFadingOut;
    gSplashScreenStateStartTime = Now();
    gSplashScreenStateDuration = 0.5;
}

// True as soon as the fade begins, not when it has ended.
bool IsSplashScreenFadeComplete()
{
    return gSplashState == kSplashFadingOut || gSplashState == kSplashFinished;
}

// Makes at most one step per call. While paused it does nothing, so a sequence paused before its
// start does not begin either.
void UpdateTimer()
{
    if (gSplashScreenStatePaused)
        return;
    if (gSplashState == kSplashNotStarted)
        BeginSplashScreen();
    if (gSplashState == kSplashFinished)
        return;
    const double now = Now();
    if (float(now - gSplashScreenStateStartTime) < gSplashScreenStateDuration)
        return;
    if (gSplashState == kSplashShowingLogos)
    {
        ++gSplashScreenCurrentLogoIndex;
        if (!CreateLogoPresets(gSplashScreenCurrentLogoIndex))
        {
            gSplashState = kSplashFadingOut;
            gSplashScreenStateDuration = 0.5;
        }
    }
    else if (gSplashState == kSplashFadingOut)
        gSplashState = kSplashFinished;
    // The next step is timed from now and not from the planned end of the last one, so a long
    // frame delays the logos instead of skipping them.
    gSplashScreenStateStartTime = now;
}

// Not a plain query: once the sequence has begun, each call advances the timer. Before that, it
// reports finished if the settings ask for no splash screen.
bool IsSplashScreenFinished()
{
    if (gSplashState != kSplashNotStarted)
    {
        UpdateTimer();
        return gSplashState == kSplashFinished;
    }
    return !GetShouldShowSplashScreen();
}

bool GetShouldShowSplashScreen()
{
    const PlayerSettingsSplashScreen* s = Settings();
    return s != nullptr && s->GetShowVorlaSplashScreen();
}

void SetSplashScreenStatePaused(bool paused)
{
    const double now = Now();
    if (paused)
    {
        gSplashScreenPauseTime = now;
        gSplashScreenStatePaused = true;
    }
    else
    {
        // Shifts the step's start by the length of the pause: paused at 10 and resumed at 13, it
        // moves by 3 and the step keeps its remaining time. Resuming without a pause changes
        // nothing.
        if (gSplashScreenStatePaused)
            gSplashScreenStateStartTime += now - gSplashScreenPauseTime;
        gSplashScreenStatePaused = false;
    }
}

Texture2D* GetSplashScreenBackground(const Rectf& r)
{
    const PlayerSettingsSplashScreen* s = Settings();
    if (s == nullptr)
        return nullptr;
    Texture2D* landscape = s->GetSplashScreenBackgroundLandscape();
    // The landscape image is the required one; a portrait image without it is not used.
    if (landscape == nullptr)
        return nullptr;
    Texture2D* portrait = s->GetSplashScreenBackgroundPortrait();
    return portrait != nullptr && r.width < r.height ? portrait : landscape;
}

ColorRGBAf GetSplashScreenBackgroundColor()
{
    float width, height;
    ScreenSize(width, height);
    // With a background image the colour acts as a tint, and white leaves the image as it is.
    if (GetSplashScreenBackground(Rectf(0, 0, width, height)) != nullptr)
        return kColorWhite;
    const PlayerSettingsSplashScreen* s = Settings();
    const ColorRGBAf c = s != nullptr ? s->m_SplashScreenBackgroundColor : ColorRGBAf(0, 0, 0, 1);
    const float t0 = std::max(0.0f, OverlayOpacity());
    if (t0 <= 0)
        return c;
    if (LogoStyle() == 1)
    {
        const float m = std::max(c.r, std::max(c.g, c.b));
        if (!(m > 0.5f))
            return c;
        // For logo style 1 black is blended over a bright colour until its strongest channel falls
        // to 0.5 at full overlay opacity. For (0.8, 0.4, 0.2), t is 1 - 0.5 / 0.8 = 0.375 and the
        // result is (0.5, 0.25, 0.125).
        const float t = (1 - 0.5f / m) * t0;
        return ColorRGBAf(c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), t + c.a * (1 - t));
    }
    const float m = std::min(c.r, std::min(c.g, c.b));
    if (!(m < 0.5f))
        return c;
    // The counterpart for the other styles blends in white until the weakest channel reaches 0.5:
    // a minimum of 0.2 gives t = 0.375 and 0.375 + 0.2 * 0.625 = 0.5.
    const float t = (1 - 0.5f / (1 - m)) * t0;
    return ColorRGBAf(t + c.r * (1 - t), t + c.g * (1 - t), t + c.b * (1 - t), t + c.a * (1 - t));
}

Rectf GetSplashScreenBackgroundUvs(const Rectf& r)
{
    const PlayerSettingsSplashScreen* s = Settings();
    if (s == nullptr)
        return Rectf(0, 0, 1, 1);
    const bool portrait = static_cast<Texture2D*>(s->GetSplashScreenBackgroundPortrait()) != nullptr;
    float width, height;
    ScreenSize(width, height);
    // The aspect is chosen by the screen's shape but the UVs below by that of r. DrawSplashScreen
    // passes a rectangle of the screen's size, so both choices agree.
    const float a = portrait && height > width ? s->GetSplashScreenBackgroundPortraitAspect()
                                               : s->GetSplashScreenBackgroundLandscapeAspect();
    const float w = r.width, h = r.height;
    float sx, sy;
    // Crops the image to fill r without distortion. For 1600 x 900 and an aspect of 4:3, a * h is
    // 1200, so sy is 0.75 and the middle three quarters of the height are shown.
    if (w > a * h)
    {
        sx = 1;
        sy = a * h / w;
    }
    else
    {
        sx = w / (a * h);
        sy = 1;
    }
    const Rectf& U = portrait && r.width < r.height ? s->GetSplashScreenBackgroundPortraitUvs()
                                                   : s->GetSplashScreenBackgroundLandscapeUvs();
    return Rectf(U.x + (U.width - sx * U.width) / 2, U.y + (U.height - sy * U.height) / 2, sx * U.width,
                 sy * U.height);
}

void DrawSplashScreen(bool clear)
{
    // Comes before the device checks, so the sequence moves on even when nothing can be drawn.
    UpdateTimer();
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    // A frame is opened only when the caller has none open, and only such a frame is closed at the
    // end.
    const bool ownFrame = !device.IsInsideFrame();
    if (ownFrame)
        device.BeginFrame();
    const PlayerSettingsSplashScreen* s = Settings();
    if (clear && g_SharedPassContext != nullptr)
        GraphicsHelper::Clear(kGfxClearAll, s != nullptr ? s->m_SplashScreenBackgroundColor : kColorDark, 1.0f, 0,
                              *g_SharedPassContext);
    {
        // Restores the device's matrices at the end of this block, before the frame may be closed.
        DeviceMVPMatricesState savedMatrices(device);
        SetupPixelCorrectCoordinates();
        const double now = Now();
        if (gSplashState != kSplashFinished)
        {
            ColorRGBAf color = GetSplashScreenBackgroundColor();
            if (gSplashState == kSplashFadingOut && !gSplashScreenStatePaused)
            {
                // Doubling maps the fade's 0.5 seconds to 0 to 1, and the cubic softens both ends:
                // after 0.25 seconds t is 0.5 and the alpha 0.5, after 0.5 seconds the alpha is 0.
                const float t = std::clamp(2.0f * std::min(float(now - gSplashScreenStateStartTime), 0.5f), 0.0f, 1.0f);
                color.a = 1 - (3 * t * t - 2 * t * t * t);
            }
            float W, H;
            ScreenSize(W, H);
            const Rectf S(0, 0, W, H);
            if (Texture2D* background = GetSplashScreenBackground(S))
            {
                const Rectf U = GetSplashScreenBackgroundUvs(S);
                const float k = gBackgroundZoom * 0.05f;
                // The visible part of the image shrinks from 1 at the start, so the background
                // seems to come closer. With a zoom of 0.2 and a total of 10 seconds, k is 0.01
                // and m ends at 1 / 1.1, about 0.91.
                const float m = float((1 + k * (gSplashScreenTotalDuration - (now - gSplashScreenStartTime))) /
                                      (1 + k * gSplashScreenTotalDuration));
                DrawQuad(S, background, color,
                         Rectf(U.x + (U.width - m * U.width) / 2, U.y + (U.height - m * U.height) / 2, m * U.width,
                               m * U.height));
            }
            else
                DrawQuad(S, builtintex::GetWhiteTexture(), color, Rectf(0, 0, 1, 1));

            if (gSplashState == kSplashShowingLogos)
            {
                const SplashScreenLogoLayout layout = CalculateSplashScreenLogoLayout(W, H);
                const float start = float(gSplashScreenStateStartTime);
                const float end = float(gSplashScreenStateStartTime + gSplashScreenStateDuration);
                if (gShowVorlaLogoCombined)
                {
                    DrawAnimatedLogo(layout.combinedLogo, gSplashScreenCurrentLogo, gSplashScreenCurrentLogoUvs,
                                     gSplashScreenCurrentLogoColor, gSplashScreenCurrentLogoAspect, 0.8f, true,
                                     float(now), start, end, true);
                    // Timed by the whole sequence, so the engine logo does not fade out and in
                    // again as the logos above it change.
                    DrawAnimatedLogo(layout.combinedEngineLogo, SpriteTexture(gSplashScreenVorlaLogo),
                                     SetUvRect(gSplashScreenVorlaLogo), LogoStyle() != 0 ? kColorWhite : kColorDark,
                                     gSplashScreenVorlaLogoAspect, 1.0f, false, float(now),
                                     float(gSplashScreenStartTime),
                                     float(gSplashScreenStartTime + gSplashScreenTotalDuration), false);
                }
                else
                {
                    // Recognised by its texture, since the engine logo can be the current step
                    // either from the list or as the sole step; it then gets its own smaller box
                    // at full scale.
                    const bool engine = gSplashScreenCurrentLogo != nullptr &&
                                        gSplashScreenCurrentLogo == SpriteTexture(gSplashScreenVorlaLogo);
                    DrawAnimatedLogo(engine ? layout.aloneEngineLogo : layout.area, gSplashScreenCurrentLogo,
                                     gSplashScreenCurrentLogoUvs, gSplashScreenCurrentLogoColor,
                                     gSplashScreenCurrentLogoAspect, engine ? 1.0f : 0.8f, true, float(now), start, end,
                                     false);
                }
            }
        }
    }
    if (ownFrame)
        device.EndFrame();
}

void UnloadVorlaLogo()
{
    if (gSplashScreenVorlaLogo == nullptr)
        return;
    // A sprite from the test loader did not come from the resource manager, so it is not unloaded
    // there. Clearing the pointer makes a second call do nothing.
    if (s_LogoLoader == nullptr)
    {
        GetBuiltinResourceManager().UnloadResource(TypeOf<Sprite>(), kEngineLogoName);
        GetBuiltinResourceManager().UnloadResource(TypeOf<Texture2D>(), kEngineLogoName);
    }
    gSplashScreenVorlaLogo = nullptr;
}

// Asks for a clear only before the fade, so that what is already on screen shows through as the
// background's alpha falls. The comparison relies on the order of the states in the enum.
void DrawSplashFrame()
{
    if (IsSplashScreenFinished())
        UnloadVorlaLogo();
    else
        DrawSplashScreen(gSplashState < kSplashFadingOut);
}

SplashScreenState GetSplashScreenState()
{
    return gSplashState;
}

float GetSplashScreenTotalDuration()
{
    return gSplashScreenTotalDuration;
}

void SetSplashScreenClockForTesting(double (*clock)())
{
    s_Clock = clock;
}

void SetSplashScreenEngineLogoLoaderForTesting(Sprite* (*loader)())
{
    s_LogoLoader = loader;
}

// The test clock, the logo loader, the material and the zoom factors are kept, so the two hooks
// may be installed before or after a reset.
void ResetSplashScreenForTesting()
{
    gSplashState = kSplashNotStarted;
    gSplashScreenStateStartTime = gSplashScreenStartTime = gSplashScreenStateDuration = 0;
    gSplashScreenPauseTime = 0;
    gSplashScreenStatePaused = false;
    gSplashScreenVorlaLogo = nullptr;
    gSplashScreenTotalDuration = 0;
    gShowVorlaLogoCombined = false;
    gSplashScreenCurrentLogoIndex = 0;
    gSplashScreenCurrentLogo = nullptr;
}
