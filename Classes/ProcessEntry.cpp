/*
 * Prepares the process before the application runs and then connects the shell to the engine.
 * VorlaInitTrampoline sets up crash handling, turns the system version into the global flags,
 * fills gaps in the UIKit method table and chooses log handling by whether a tracer is attached.
 * VorlaInstallShellPieces hands the engine its callbacks, and the local installers mostly do so by
 * reading a hook table, changing some entries and writing it back. The version flags are plain
 * globals written without a lock, which is why this work belongs on one thread.
 */
#include "Classes/ProcessEntry.h"

#include "Classes/CameraCapture.h"
#include "Classes/EngineEntryPoints.h"
#include "Classes/FullScreenVideoPlayer.h"
#include "Classes/ShellContextGLES.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/RenderingViewSetup.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/Vorla/WWWConnection.h"
#include "Classes/VorlaAppController.h"
#include "Classes/iPhone_Sensors.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/SystemMethods.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIView.h"
#include "PlatformDependent/CommonApple/PlatformFonts.h"
#include "PlatformDependent/iPhonePlayer/CrashReporter.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/SplashScreen.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Scripting/Bindings/ScriptingPlatformHooks.h"
#include "Runtime/TextRendering/TextRenderingPlatformHooks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// False until VorlaSetSystemVersionFlags runs, so a test made before that sees the system as older
// than it is.
bool _ios42orNewer, _ios43orNewer, _ios50orNewer, _ios60orNewer, _ios70orNewer;
bool _ios80orNewer, _ios81orNewer, _ios82orNewer, _ios83orNewer, _ios90orNewer, _ios91orNewer;
bool _ios100orNewer, _ios101orNewer, _ios102orNewer, _ios103orNewer, _ios110orNewer, _ios111orNewer, _ios112orNewer;

namespace
{
// Ties one of the globals above to the lowest version that sets it.
struct VersionFlag
{
    bool* flag;
    const char* version;
};

// Versions below 8.0 are not listed because their flags are set without a comparison. A flag that
// is in neither place would stay false.
const VersionFlag kVersionFlags[] = {
    { &_ios80orNewer, "8.0" },   { &_ios81orNewer, "8.1" },   { &_ios82orNewer, "8.2" },
    { &_ios83orNewer, "8.3" },   { &_ios90orNewer, "9.0" },   { &_ios91orNewer, "9.1" },
    { &_ios100orNewer, "10.0" }, { &_ios101orNewer, "10.1" }, { &_ios102orNewer, "10.2" },
    { &_ios103orNewer, "10.3" }, { &_ios110orNewer, "11.0" }, { &_ios111orNewer, "11.1" },
    { &_ios112orNewer, "11.2" },
};

// Digit runs compare as numbers, everything else as characters.
int CompareNumeric(const char* left, const char* right)
{
    while (*left != '\0' && *right != '\0')
    {
        // Both sides must stand at a digit before strtoull runs. It would otherwise skip spaces or
        // accept a sign, and with no digits to read it would not advance.
        if (*left >= '0' && *left <= '9' && *right >= '0' && *right <= '9')
        {
            char* leftEnd = nullptr;
            char* rightEnd = nullptr;
            const unsigned long long a = std::strtoull(left, &leftEnd, 10);
            const unsigned long long b = std::strtoull(right, &rightEnd, 10);
            // "10.0" against "9.3" is decided here as 10 > 9, where comparing characters would put
            // '1' before '9'. Leading zeros do not count, and runs too long for the type clamp to
            // its maximum and so compare equal.
            if (a != b)
                return a < b ? -1 : 1;
            left = leftEnd;
            right = rightEnd;
            continue;
        }
        // Plain char may be signed; the casts make bytes above 127 sort after ASCII on any
        // platform.
        if (*left != *right)
            return static_cast<unsigned char>(*left) < static_cast<unsigned char>(*right) ? -1 : 1;
        ++left;
        ++right;
    }
    // At least one text has ended, so equal characters mean that both have. Otherwise the text
    // that ran out is the smaller: "11" sorts before "11.0".
    if (*left == *right)
        return 0;
    return *left == '\0' ? -1 : 1;
}
} // namespace

int VorlaCompareVersions(const char* left, const char* right)
{
    return CompareNumeric(left, right);
}

// With "10.2" the listed flags up to _ios102orNewer become true and those from _ios103orNewer on
// become false. Listed flags are assigned either way, so a second call with another version leaves
// no stale value.
void VorlaSetSystemVersionFlags(const char* systemVersion)
{
    _ios42orNewer = _ios43orNewer = _ios50orNewer = _ios60orNewer = _ios70orNewer = true;
    for (const VersionFlag& entry : kVersionFlags)
        *entry.flag = VorlaCompareVersions(systemVersion, entry.version) >= 0;
}

int VorlaTracerPidFromStatus(const char* statusText)
{
    static const char kKey[] = "TracerPid:";
    for (const char* line = statusText; line != nullptr && *line != '\0';)
    {
        // The key counts only at the start of a line, and the minus one drops the terminator that
        // sizeof includes. atoi skips the blank after the colon, so a value of 812 comes back as
        // 812.
        if (std::strncmp(line, kKey, sizeof(kKey) - 1) == 0)
            return std::atoi(line + sizeof(kKey) - 1);
        // On the last line strchr gives null, which ends the loop and leads to -1.
        line = std::strchr(line, '\n');
        if (line != nullptr)
            ++line;
    }
    return -1;
}

// The result tells whether the answer is known. attached is written only on success, so callers
// must test the result first.
bool VorlaIsDebuggerAttached(bool& attached)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr)
        return false;
    // One byte is held back for the terminator the parser needs, so at most 4095 bytes of the
    // status are searched.
    char text[4096];
    const size_t size = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    text[size] = '\0';
    const int tracer = VorlaTracerPidFromStatus(text);
    if (tracer < 0)
        return false;
    // The kernel reports process id 0 when there is no tracer.
    attached = tracer != 0;
    return true;
}

namespace
{
// Standard error stands in for the system log; where it is the very file the
// engine's standard output reaches (a terminal, "2>&1"), a copy there would
// show every line twice.
bool StandardErrorIsStandardOutput()
{
    struct stat out;
    struct stat error;
    // Device and inode together identify a file. If either descriptor cannot be queried the answer
    // is false, and the log text is then written to stderr.
    return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &error) == 0 && out.st_dev == error.st_dev &&
           out.st_ino == error.st_ino;
}
} // namespace

bool LogToNSLogHandler(LogType, const char* format, va_list args)
{
    if (StandardErrorIsStandardOutput())
        return true;
    va_list copy;
    // vfprintf leaves the list it is given unusable, so it gets a copy and the caller's list stays
    // intact.
    va_copy(copy, args);
    std::vfprintf(stderr, format, copy);
    va_end(copy);
    return true;
}

void VorlaShellAssertionFailure(const char* text)
{
    std::fprintf(stderr, "*** Assertion failure: %s\n", text);
    // abort need not flush buffered streams, so pending standard output is pushed out first.
    std::fflush(stdout);
    std::abort();
}

void VorlaApplyDeviceOptions(int argc, char** argv)
{
    ShellDeviceIdentity& identity = GetShellDeviceIdentity();
    // Stopping one short keeps argv[i + 1] a real argument, so an option standing as the last word
    // is ignored. When an option is repeated, the later value replaces the earlier one.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--device-model") == 0)
            identity.model = argv[i + 1];
        else if (std::strcmp(argv[i], "--system-version") == 0)
            identity.systemVersion = argv[i + 1];
        else if (std::strcmp(argv[i], "--device-name") == 0)
            identity.deviceName = argv[i + 1];
    }
}

void VorlaFillMissingSystemMethods()
{
    // Only empty entries are filled; a method that the platform supplies stays in place.
    uikit::SystemMethods& methods = uikit::GetSystemMethods();
    if (methods.displayLinkSetPreferredFramesPerSecond == nullptr)
    {
        methods.displayLinkSetPreferredFramesPerSecond = [](uikit::DisplayLink& link, int framesPerSecond) {
            // Single precision, truncated toward zero; rates that give no
            // whole interval (0, negative, above 60) leave it as it is.
            const float interval = 60.0f / static_cast<float>(framesPerSecond);
            // A rate of 30 gives interval 2, and 45 gives 1.33, cut to 1. The range test precedes
            // the cast because a rate of 0 yields infinity, which no int can hold.
            if (interval >= 1.0f && interval <= 60.0f)
                link.SetFrameInterval(static_cast<int>(interval));
        };
    }
    if (methods.screenNativeScale == nullptr)
        methods.screenNativeScale = [](const uikit::UIScreen& screen) { return screen.scale(); };
    if (methods.screenMaximumFramesPerSecond == nullptr)
        methods.screenMaximumFramesPerSecond = [](const uikit::UIScreen&) { return 60; };
    if (methods.viewSafeAreaInsets == nullptr)
        methods.viewSafeAreaInsets = [](const uikit::UIView&) { return uikit::UIEdgeInsets{}; };
}

void VorlaInitTrampoline()
{
    // Synchronous loads (the crash reporter's) go over the URL connection.
    VorlaInstallURLTransport();
    InitCrashHandling();
    // The same version text feeds the flags and the UIKit layer, so the two agree.
    VorlaSetSystemVersionFlags(VorlaSystemVersion());
    uikit::SetSystemVersion(VorlaSystemVersion());
    VorlaFillMissingSystemMethods();

    bool attached = false;
    // An unreadable status ends the process here, so attached holds a real answer below.
    if (!VorlaIsDebuggerAttached(attached))
    {
        VorlaShellAssertionFailure("junk == 0");
    }
    if (!attached)
        VorlaSetLogEntryHandler(LogToNSLogHandler);
}

namespace
{
// The device core reaches the shell through its hooks, and the player's
// graphics start-up reaches the device core's managers.
void InstallGraphicsDevice()
{
    // Starting from the current table keeps the entries that are not set here.
    GfxDeviceShellHooks shell = GetGfxDeviceShellHooks();
    shell.getSelectedRenderingAPI = &VorlaGetSelectedRenderingAPI;
    shell.gfxInitedCallback = &VorlaGfxInitedCallback;
    shell.presentContextCallback = &VorlaPresentContextCallback;
    shell.getVideoMemoryMB = [] { return systeminfo::GetVideoMemoryMBApple(nullptr); };
    shell.getDeviceGeneration = &VorlaDeviceGeneration;
    SetGfxDeviceShellHooks(shell);
    InstallGLESGfxDevice();
    InstallContextGLES();

    PlayerGraphicsHooks graphics = GetPlayerGraphicsHooks();
    graphics.initScalableBufferManager = &InitScalableBufferManager;
    graphics.initFrameTimingManager = &InitFrameTimingManager;
    graphics.releaseFrameTimingManager = &ReleaseFrameTimingManager;
    SetPlayerGraphicsHooks(graphics);

    // Unlike the tables around it, this one starts empty, so installing it clears the entries not
    // set here.
    GraphicsCapsHooks caps = {};
    caps.getPhysicalMemoryMB = &systeminfo::GetPhysicalMemoryMB;
    SetGraphicsCapsHooks(caps);

    ScriptingPlatformHooks scripting = GetScriptingPlatformHooks();
    // Evaluated at each call, so the limit comes from the capabilities known then, not from those
    // at install time.
    scripting.maxTextureSize = [] { return GetGraphicsCaps().maxTextureSize; };
    SetScriptingPlatformHooks(scripting);
}

// The engine's splash screen, which the start-up stages begin and the frame
// hands the first scene over from.
void InstallSplashScreen()
{
    EngineEntryHooks entry = GetEngineEntryHooks();
    entry.shouldShowSplashScreen = &GetShouldShowSplashScreen;
    entry.beginSplashScreen = &BeginSplashScreen;
    entry.isSplashScreenFinished = &IsSplashScreenFinished;
    entry.isSplashScreenFadeComplete = &IsSplashScreenFadeComplete;
    entry.beginSplashScreenFade = &BeginSplashScreenFade;
    entry.setSplashScreenStatePaused = &SetSplashScreenStatePaused;
    SetEngineEntryHooks(entry);
}

SystemFontDescription ResolveSystemFont(const core::string& family, bool bold, bool italic)
{
    // Bold and italic are taken from the match, not from the request.
    const FontDescription found = PlatformResolveFontByFamilyName(family, bold, italic);
    SystemFontDescription description;
    description.family = found.family;
    description.path = found.path;
    description.bold = found.bold;
    description.italic = found.italic;
    return description;
}

// Dynamic fonts find installed fonts by family and the system's fallback families.
void InstallTextRendering()
{
    TextRenderingPlatformHooks hooks = GetTextRenderingPlatformHooks();
    hooks.resolveFontByFamilyName = &ResolveSystemFont;
    hooks.getFontFallbacks = &iphone::GetFontFallbacks;
    SetTextRenderingPlatformHooks(hooks);
}

double HeadlessAudioSeconds(void*)
{
    return uikit::RunLoop::Main().Now();
}

// Without a window there is no device to play to: the audio renders every
// block due by the run loop's frame clock, up to a block past it. The media
// players' audio is then processed ahead by more than a frame and the
// largest such block (4096 frames at 44.1 kHz), before each frame goes on,
// so what a frame renders is there however loaded the machine.
const double kHeadlessAudioProcessingLead = 0.125;

void InstallAudioOutput()
{
    // Read once, so the event source kind must be settled before this runs.
    const bool window = uikit::GetEventSourceKind() == uikit::EventSourceKind::Window;
    SetAudioHeadlessClock(window ? nullptr : &HeadlessAudioSeconds, nullptr);
    // A 4096-frame block at 44.1 kHz lasts about 0.093 s and a frame at 60 Hz about 0.017 s;
    // together 0.110 s, which the lead of 0.125 covers.
    avfoundation::SetAudioProcessingLead(window ? 0.0 : kHeadlessAudioProcessingLead);
}
} // namespace

void VorlaInstallShellPieces()
{
    RegisterFeatures();
    InstallPlayerPrefs();
    InstallRenderingView();
    InstallDisplayManager();
    InstallMetalShell();
    InstallVorlaViewHandling();
    InstallFullScreenVideo();
    InstallKeyboard();
    InstallSensors();
    InstallGraphicsDevice();
    InstallSplashScreen();
    InstallTextRendering();
    InstallCameraCapture();
    InstallAudioOutput();
}
