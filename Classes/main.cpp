// Process entry of the player: start time, the shell's preparation, the
// runtime start-up with the command line, the registration hooks, then the
// application, whose delegate starts the engine and drives its frames.
#include "Classes/EngineEntryPoints.h"
#include "Classes/PlayerCommandLine.h"
#include "Classes/ProcessEntry.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/RenderingSurfaceMTL.h"
#include "Platform/Metal/MTLObject.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Classes/VorlaAppController.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/CoreBluetooth/SimulatedMeters.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/PhotoGallery/PhotoGallery.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIApplication.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
// A constant of the program image, whose address the module line shows.
const int kProgramImageMarker = 0;

using playercommandline::OptionValue;

// Frames before which the resident memory is printed (--resident-memory-at), ascending.
std::vector<uint64_t> s_MemoryReportFrames;

void ReportResidentMemory(uint64_t frame)
{
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    while (status != nullptr && std::fgets(line, sizeof(line), status) != nullptr)
    {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            std::fprintf(stderr, "-> resident memory at frame %llu: %lld KiB\n", static_cast<unsigned long long>(frame),
                         std::strtoll(line + 6, nullptr, 10));
    }
    if (status != nullptr)
        std::fclose(status);
    // What the collected heap took in so far, and the heap with the part of it
    // in use: the heap stays flat in the steady state while collections take
    // the frames' garbage back.
    std::fprintf(stderr, "-> managed objects made by frame %llu: %llu\n", static_cast<unsigned long long>(frame),
                 static_cast<unsigned long long>(dravik_gc_get_allocated_objects()));
    std::fprintf(stderr, "-> managed heap at frame %llu: %lld KiB, %lld KiB in use\n", static_cast<unsigned long long>(frame),
                 static_cast<long long>(dravik_gc_get_heap_size() / 1024), static_cast<long long>(dravik_gc_get_used_size() / 1024));
}

// The frame the run loop is about to draw; any thread may read it.
std::atomic<uint64_t> s_HeadlessFrame{0};

// Headless, time is the frame clock: one display-link frame is 1/60 s for
// the engine, the run loop's timers, the touches file and the simulated
// meters alike, so a run repeats frame for frame on every machine.
double HeadlessSeconds()
{
    return static_cast<double>(s_HeadlessFrame.load(std::memory_order_relaxed)) / 60.0;
}

// The display-link frame the device is drawing. A render thread presents a
// frame while the display link is already on the next one, so a capture
// names the frame it shows by this count, which follows the device's commands.
std::atomic<uint64_t> s_DrawnFrame{0};

void NoteDrawnFrame(int frame)
{
    s_DrawnFrame.store(static_cast<uint64_t>(frame), std::memory_order_relaxed);
}

uint64_t DrawnFrame()
{
    return s_DrawnFrame.load(std::memory_order_relaxed);
}

void BeginDrawnFrame(uint64_t frame)
{
    if (RenderThreadOwnsContextGLES())
        GetGfxDevice().InsertCustomMarkerCallback(&NoteDrawnFrame, static_cast<int>(frame));
    else
        NoteDrawnFrame(static_cast<int>(frame));
}

// Input before each display-link frame is that frame's.
void PumpEventsForNextFrame(uint64_t framesFired)
{
    const uint64_t frame = framesFired + 1;
    s_HeadlessFrame.store(frame, std::memory_order_relaxed);
    BeginDrawnFrame(frame);
    while (!s_MemoryReportFrames.empty() && s_MemoryReportFrames.front() <= frame)
    {
        ReportResidentMemory(frame);
        s_MemoryReportFrames.erase(s_MemoryReportFrames.begin());
    }
    uikit::PumpEvents(frame);
}

// The application folder and the app's folders, before anything asks for them.
void ApplyFolderOptions(int argc, char** argv)
{
    if (const char* bundle = OptionValue(argc, argv, "--bundle"))
    {
        // The engine's file system takes absolute paths only.
        char resolved[PATH_MAX];
        const char* folder = realpath(bundle, resolved) != nullptr ? resolved : bundle;
        SetShellApplicationDir(folder);
        VorlaSetApplicationDir(folder);
    }
    GetShellSystemInfoProvider().SetFolderOptions(OptionValue(argc, argv, "--persistent"),
        OptionValue(argc, argv, "--library"), OptionValue(argc, argv, "--caches"));
    InstallShellSystemInfo();
}
} // namespace

int main(int argc, char** argv)
{
    // The process's outermost pool, as around the application's main loop.
    mtl::MTLAutoreleasePool pool;
    VorlaInitStartupTime();
    const playercommandline::Check check = playercommandline::CheckPlayerCommandLine(argc, argv);
    if (check.verdict == playercommandline::Verdict::kHelp)
    {
        std::fputs(playercommandline::PlayerOptionsHelp(argv[0]).c_str(), stdout);
        return 0;
    }
    if (check.verdict == playercommandline::Verdict::kRefused)
    {
        std::fprintf(stderr, "%s\n", check.message.c_str());
        return playercommandline::kRefusedExitStatus;
    }
    VorlaApplyDeviceOptions(argc, argv);

    uikit::UIApplicationOptions options;
    if (const char* frames = OptionValue(argc, argv, "--frames"))
        options.frameLimit = std::strtoll(frames, nullptr, 10);
    std::string error;
    if (!uikit::OpenEventSource(argc, argv, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    options.headless = uikit::GetEventSourceKind() != uikit::EventSourceKind::Window;
    if (options.headless)
        uikit::RunLoop::Main().SetClock(&HeadlessSeconds);
    // The simulated meters behind the CoreBluetooth stand-in.
    if (const char* meters = OptionValue(argc, argv, "--meters"))
    {
        corebluetooth::MetersConfig config;
        if (!corebluetooth::LoadMetersFile(meters, config, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        corebluetooth::SimulatedMeters::Install(config);
    }
    // The final audio mix as a float WAV file, on any output.
    if (const char* audioOut = OptionValue(argc, argv, "--audio-out"))
        SetAudioOutputFile(audioOut);
    // The cameras behind the capture stand-in; without the file, the fixed
    // phone's two.
    if (const char* cameras = OptionValue(argc, argv, "--cameras"))
    {
        avfoundation::CamerasConfig config;
        if (!avfoundation::LoadCamerasFile(cameras, config, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        avfoundation::InstallCaptureDevices(config);
    }
    // The social platform behind the GameKit stand-in; without the file there
    // is no GameKit at all. Installed once the persistent folder is known.
    std::optional<gamekit::GameKitConfig> gameKit;
    if (const char* file = OptionValue(argc, argv, "--gamekit"))
    {
        gameKit.emplace();
        if (!gamekit::LoadGameKitFile(file, *gameKit, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // The user's answer when the app asks to add to the photo library.
    if (const char* answer = OptionValue(argc, argv, "--photo-library"))
    {
        if (std::strcmp(answer, "denied") != 0 && std::strcmp(answer, "granted") != 0)
        {
            std::fprintf(stderr, "--photo-library takes denied or granted, not %s\n", answer);
            return 1;
        }
        photogallery::SetAuthorization(std::strcmp(answer, "denied") == 0 ? photogallery::Authorization::kDenied
                                                                         : photogallery::Authorization::kGranted);
    }
    if (!ConfigureScreenshotOptions(OptionValue(argc, argv, "--screenshot"), OptionValue(argc, argv, "--screenshot-every"),
                                    &DrawnFrame, &VorlaReadFramePixels, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    s_MemoryReportFrames = playercommandline::ParseFrameList(OptionValue(argc, argv, "--resident-memory-at"));
    uikit::RunLoop::Main().SetInputSource(&PumpEventsForNextFrame);

    ApplyFolderOptions(argc, argv);
    if (gameKit)
        gamekit::Install(*gameKit, GetShellSystemInfoProvider().GetPersistentDataPath().c_str());
    if (options.headless)
        SetTimeSinceStartupFunction(&HeadlessSeconds);
    VorlaInitTrampoline();
    VorlaInitRuntime(argc, argv);
    RegisterMonoModules();
    std::fprintf(stderr, "-> registered mono modules %p\n", static_cast<const void*>(&kProgramImageMarker));
    VorlaInstallShellPieces();
    signal(SIGPIPE, SIG_IGN);

    const int status = uikit::UIApplicationMain(argc, argv, AppControllerClassName, options);
    uikit::CloseEventSource();
    return ScreenshotRunStatus(status);
}
