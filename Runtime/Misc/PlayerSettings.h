#pragma once
// The project's player settings: product identity, screen and orientation
// defaults, display-buffer options, background behaviour, colour space and
// gamuts, log stack-trace modes, the splash screen and a long tail of keys of
// other target platforms that are only carried. A global manager in context
// slot 0, loaded once at start-up; read on the main thread, nothing locks it.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/PlayerSettingsSplashScreen.h"
#include "Runtime/Utilities/VorlaGUID.h"

#include <cstdint>

// Stored names of the supported aspect ratios; entry 0 is stored last.
extern const char* const kAspectRatioSerializeNames[5];

// Which screen aspect ratios the project supports; "Others" first in memory.
struct AspectRatios
{
    DECLARE_SERIALIZE(AspectRatios)
    enum { kOthers = 0, k4by3, k5by4, k16by10, k16by9, kCount };
    AspectRatios() { SetAll(true); }
    void SetAll(bool value)
    {
        for (bool& flag : flags)
            flag = value;
    }
    bool flags[kCount];
};

#define DECLARE_SERIALIZE_STORED_AS(StoredName) \
public: \
    static const char* GetTypeString() { return #StoredName; } \
    static constexpr bool AllowTransferOptimization() { return false; } \
    static constexpr bool MightContainPPtr() { return false; } \
    template<class TransferFunction> void Transfer(TransferFunction& transfer);

// Records of head-mounted display devices; none is ever installed here, so
// they are only read, carried and written back.
struct VRSettings
{
    DECLARE_SERIALIZE(VRSettings)

    struct DeviceNone
    {
        DECLARE_SERIALIZE(DeviceNone)
    };
    // Both of these are stored under the type name "Google".
    struct Cardboard
    {
        DECLARE_SERIALIZE_STORED_AS(Google)
        int32_t depthFormat = 0;
        bool enableTransitionView = false;
    };
    struct Daydream
    {
        DECLARE_SERIALIZE_STORED_AS(Google)
        int32_t depthFormat = 0;
        bool useSustainedPerformanceMode = false;
        bool enableVideoLayer = false;
        bool useProtectedVideoMemory = false;
        int32_t minimumSupportedHeadTracking = 0;
        int32_t maximumSupportedHeadTracking = 1;
    };
    struct HoloLens
    {
        DECLARE_SERIALIZE(HoloLens)
        int32_t depthFormat = 1;
        bool depthBufferSharingEnabled = false;
    };
    struct Oculus
    {
        DECLARE_SERIALIZE(Oculus)
        bool sharedDepthBuffer = false;
        bool dashSupport = false;
    };

    DeviceNone none;
    Cardboard cardboard;
    Daydream daydream;
    HoloLens hololens;
    Oculus oculus;
};
#undef DECLARE_SERIALIZE_STORED_AS

class PlayerSettings : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(PlayerSettings, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(PlayerSettings)
public:
    // Registers the old stored names of renamed keys.
    static void InitializeClass();
    // Hands the default cursor to the cursor settings when the object exists already.
    static void PostInitializeClass();
    static void CleanupClass() {}

    // Every default; the GUID and the strings other than the bundle version
    // and the store category stay.
    void Reset() override;
    void SmartReset() override {}
    // Brings the colour space, pixel density, stack-trace list and present
    // threshold into range.
    void CheckConsistency() override;
    // The default cursor (after a load, with a graphics device) and the six
    // stack-trace modes.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    int GetColorSpace() const { return m_ActiveColorSpace; }
    bool GetMTRenderingRuntime() const { return mobileMTRenderingBaked; }
    // Orientations 0 to 3; others log "orientation out of range" and give false.
    bool GetAutoRotationAllowed(int orientation) const;

    PlayerSettingsSplashScreen& GetSplashScreenSettings() { return m_SplashScreen; }
    const PlayerSettingsSplashScreen& GetSplashScreenSettings() const { return m_SplashScreen; }

    // The constructor names only the GUID, strings, arrays, aspect ratios, the
    // tracking-loss image and the splash record; the rest start at zero until
    // Reset or a load gives them their values.
    VorlaGUID productGUID;
    bool AndroidProfiler{};
    bool AndroidFilterTouchesWhenObscured{};
    int32_t defaultScreenOrientation{};
    int32_t targetDevice{};
    bool useOnDemandResources{};
    int32_t accelerometerFrequency{};
    core::string companyName;
    core::string productName;
    PPtr<Texture2D> defaultCursor;
    Vector2f cursorHotspot{};
    PPtr<Texture2D> m_HolographicTrackingLossScreen;
    int32_t defaultScreenWidth{};
    int32_t defaultScreenHeight{};
    int32_t defaultScreenWidthWeb{};
    int32_t defaultScreenHeightWeb{};
    int32_t m_StereoRenderingPath{};
    int32_t m_ActiveColorSpace{};
    bool m_MTRendering{};
    // Read by both readers but never written: a record written here reads it
    // back false from the alignment padding.
    bool mobileMTRenderingBaked{};
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading{};
    int32_t androidShowActivityIndicatorOnLoading{};
    int32_t tizenShowActivityIndicatorOnLoading{};
    int32_t iosAppInBackgroundBehavior{};
    int32_t displayResolutionDialog{};
    bool iosAllowHTTPDownload{};
    bool allowedAutorotateToPortrait{};
    bool allowedAutorotateToPortraitUpsideDown{};
    bool allowedAutorotateToLandscapeRight{};
    bool allowedAutorotateToLandscapeLeft{};
    bool useOSAutorotation{};
    bool use32BitDisplayBuffer{};
    bool preserveFramebufferAlpha{};
    bool disableDepthAndStencilBuffers{};
    int32_t androidBlitType{};
    bool defaultIsFullScreen{};
    bool defaultIsNativeResolution{};
    bool macRetinaSupport{};
    bool runInBackground{};
    bool captureSingleScreen{};
    bool muteOtherAudioSources{};
    bool prepareIOSForRecording{};
    bool forceIOSSpeakersWhenRecording{};
    int32_t deferSystemGesturesMode{};
    bool hideHomeButton{};
    bool submitAnalytics{};
    bool usePlayerLog{};
    bool bakeCollisionMeshes{};
    bool forceSingleInstance{};
    bool resizableWindow{};
    bool useMacAppStoreValidation{};
    core::string macAppStoreCategory;
    bool gpuSkinning{};
    bool graphicsJobs{};
    bool xboxPIXTextureCapture{};
    bool xboxEnableAvatar{};
    bool xboxEnableKinect{};
    bool xboxEnableKinectAutoTracking{};
    bool xboxEnableFitness{};
    bool visibleInBackground{};
    bool allowFullscreenSwitch{};
    int32_t graphicsJobMode{};
    int32_t macFullscreenMode{};
    int32_t d3d11FullscreenMode{};
    uint32_t xboxSpeechDB{};
    bool xboxEnableHeadOrientation{};
    bool xboxEnableGuest{};
    bool xboxEnablePIXSampling{};
    bool metalFramebufferOnly{};
    bool n3dsDisableStereoscopicView{};
    bool n3dsEnableSharedListOpt{};
    bool n3dsEnableVSync{};
    int32_t xboxOneResolution{};
    int32_t xboxOneSResolution{};
    int32_t xboxOneXResolution{};
    int32_t xboxOneMonoLoggingLevel{};
    int32_t xboxOneLoggingLevel{};
    bool xboxOneDisableEsram{};
    uint32_t xboxOnePresentImmediateThreshold{};
    int32_t videoMemoryForVertexBuffers{};
    int32_t psp2PowerMode{};
    bool psp2AcquireBGM{};
    int32_t wiiUTVResolution{};
    int32_t wiiUGamePadMSAA{};
    bool wiiUSupportsNunchuk{};
    bool wiiUSupportsClassicController{};
    bool wiiUSupportsBalanceBoard{};
    bool wiiUSupportsMotionPlus{};
    bool wiiUSupportsProController{};
    bool wiiUAllowScreenCapture{};
    int32_t wiiUControllerCount{};
    AspectRatios m_SupportedAspectRatios;
    core::string bundleVersion;
    dynamic_array<PPtr<Object>> preloadedAssets;
    int32_t metroInputSource{};
    bool wsaTransparentSwapchain{};
    bool m_HolographicPauseOnTrackingLoss{};
    bool xboxOneDisableKinectGpuReservation{};
    bool xboxOneEnable7thCore{};
    VRSettings vrSettings;
    bool protectGraphicsMemory{};
    bool useHDRDisplay{};
    dynamic_array<int32_t> m_ColorGamuts;
    int32_t targetPixelDensity{};
    int32_t resolutionScalingMode{};
    int32_t androidSupportedAspectRatio{};
    float androidMaxAspectRatio{};
    core::string cloudProjectId;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled{};
    bool enableNativePlatformBackendsForNewInputSystem{};
    bool disableOldInputManagerSupport{};

private:
    PlayerSettingsSplashScreen m_SplashScreen;
};

PlayerSettings& GetPlayerSettings();
// Null until the settings are loaded.
PlayerSettings* GetPlayerSettingsPtr();

void RegisterClass_PlayerSettings();
