// The camera texture in the running player, in the test's own process, on
// the capture stand-in's cameras: the device list and its unique names, the
// script calls, the messages without a camera or before a capture, the
// rotation, the size before and after the first frame, the CPU copy (against
// ffmpeg's own flip of the picture), pause, stop and play again, and what
// each frame's update hands the device.
#include "Classes/CameraCapture.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Platform/AVFoundation/AVCaptureDevice.h"
#include "Platform/AVFoundation/CamerasFile.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "PlatformDependent/iPhonePlayer/ModuleSupport/WebCamTexture.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Audio/WebCamScripts.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace VorlaAudioScripts;
using namespace playerscene;

namespace
{
const char* const kEveryPreset = " presets 352x288 640x480 1280x720 1920x1080\n rates 1-30\n";

struct LoggedLine
{
    LogType type;
    std::string text;
};

std::vector<LoggedLine>& Logged()
{
    static std::vector<LoggedLine> lines;
    return lines;
}

void CollectLog(LogType type, const char* format, va_list args)
{
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    Logged().push_back({type, line});
}

// The camera texture's messages are all errors.
bool WasLoggedAsError(const std::string& line)
{
    for (const LoggedLine& logged : Logged())
        if (logged.text.find(line) != std::string::npos)
            return logged.type == LogType_Error;
    return false;
}

// A camera texture made as the class factory makes one, without the script
// constructor: its device name stays empty.
WebCamTexture* ProduceUnnamedTexture()
{
    return static_cast<WebCamTexture*>(Object::Produce(TypeOf<WebCamTexture>(), TypeOf<WebCamTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// What went wrong, one line each; the child prints them and exits 1.
struct Failures
{
    std::ostringstream text;
    void Check(bool ok, const std::string& what)
    {
        if (!ok)
            text << what << "\n";
    }
};

// Runs the step once a frame from the first until it says it is done.
using Step = bool (*)(uint64_t frame, Failures&);

class StepController : public CountingController
{
public:
    explicit StepController(Step step) : m_Step(step) {}

protected:
    void BeforeFrame(uint64_t frame) override
    {
        if (frame == 1)
            RegisterCleanLogHandler(&CollectLog);
        if (!m_Step(frame, m_Failures) && frame < 200)
            return;
        const std::string text = m_Failures.text.str();
        std::fprintf(stderr, "%s", text.c_str());
        std::exit(text.empty() && frame < 200 ? 0 : 1);
    }

private:
    Step m_Step;
    Failures m_Failures;
};

// The body of a death test: the cameras installed, the built player run
// under the steps.
[[noreturn]] void RunSteps(const std::string& cameras, Step step)
{
    avfoundation::CamerasConfig config;
    std::string error;
    if (!avfoundation::ParseCamerasFile(cameras, config, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    avfoundation::InstallCaptureDevices(config);
    std::exit(RunBuiltPlayerHere(*new StepController(step), 400) == 0 ? 3 : 4);
}

DravikClass* WebCamTextureClass()
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.AudioModule.dll"), "VorlaEngine", "WebCamTexture");
}

// new WebCamTexture(name, width, height) through the script class.
DravikObject* NewScriptTexture(const char* name, int32_t width, int32_t height, DravikObject** exception)
{
    DravikObject* object = dravik_object_new(WebCamTextureClass());
    void* params[] = {dravik_string_new(name), &width, &height};
    dravik_runtime_invoke(dravik_class_get_method_from_name(WebCamTextureClass(), ".ctor", 3), object, params, exception);
    return object;
}

DravikObject* CallScript(const char* method, DravikObject* target, DravikObject** exception)
{
    return dravik_runtime_invoke(dravik_class_get_method_from_name(WebCamTextureClass(), method, 0), target, nullptr, exception);
}

std::string Utf8(DravikString* string)
{
    return scripting_cpp_string_for(reinterpret_cast<ScriptingStringPtr>(string)).c_str();
}

int s_FactoryCalls = 0;

BaseWebCamTexture* MakeRegisteredTexture()
{
    ++s_FactoryCalls;
    return static_cast<WebCamTexture*>(Object::Produce(TypeOf<WebCamTexture>(), TypeOf<WebCamTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Three cameras of one name and a front camera: the list, the script's view
// of it with the registered devices of new names after them, the second
// listed name opening the second camera, and a registered name made by its
// factory.
bool ListsUniqueNames(uint64_t, Failures& f)
{
    RegisterWebCamDevice({core::string("X"), 0, &MakeRegisteredTexture});
    RegisterWebCamDevice({core::string("Virtual"), kWebCamFrontFacing, &MakeRegisteredTexture});
    WebCamDeviceNames devices(kMemWebCam);
    WebCamTexture::GetDeviceNames(devices);
    std::string names;
    for (const WebCamDeviceName& device : devices)
        names += device.name.c_str() + std::string(device.flags ? "(front)," : ",");
    f.Check(names == "X,X 1,X 1 2,Selfie(front),", "native list " + names);

    DravikObject* exception = nullptr;
    auto* array = reinterpret_cast<DravikArray*>(CallScript("get_devices", nullptr, &exception));
    f.Check(exception == nullptr && array != nullptr, "get_devices raised");
    if (array != nullptr)
    {
        std::string scripted;
        for (uint32_t i = 0; i < scripting_array_length(reinterpret_cast<ScriptingArrayPtr>(array)); ++i)
        {
            const auto* device = static_cast<const WebCamDeviceScript*>(scripting_array_element_ptr(reinterpret_cast<ScriptingArrayPtr>(array), i, sizeof(WebCamDeviceScript)));
            scripted += Utf8(device->m_Name) + (device->m_Flags & 1 ? "(front)," : ",");
        }
        f.Check(scripted == names + "Virtual(front),", "script list " + scripted);
    }
    DravikObject* registered = NewScriptTexture("Virtual", 320, 240, &exception);
    auto* made = dynamic_cast<WebCamTexture*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(registered)));
    f.Check(exception == nullptr && made != nullptr && s_FactoryCalls == 1 && made->GetInstanceID() != 0 &&
                made->GetDeviceName() == "Virtual" && made->GetRequestedWidth() == 320,
            "the registered device's factory did not make the texture");
    if (made != nullptr)
        DestroySingleObject(made);
    ClearRegisteredWebCamDevices();

    DravikObject* script = NewScriptTexture("X 1", 640, 480, &exception);
    f.Check(exception == nullptr, "constructor raised");
    auto* texture = dynamic_cast<WebCamTexture*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(script)));
    f.Check(texture != nullptr, "no camera texture behind the script object");
    if (texture == nullptr)
        return true;
    f.Check(texture->GetDeviceName() == "X 1" && texture->GetRequestedWidth() == 640 && texture->GetRequestedHeight() == 480 &&
                texture->GetRequestedFPS() == 0.0f,
            "requested fields");
    f.Check(!texture->IsRunning() && texture->GetCaptureRecord() == nullptr, "a capture before Play");
    CallScript("Play", script, &exception);
    f.Check(exception == nullptr, "Play raised");
    f.Check(texture->IsRunning() && texture->IsPlaying(), "not running after Play");
    const WebCamCaptureRecord* record = texture->GetCaptureRecord();
    const auto* controller = record != nullptr ? static_cast<const CameraCaptureController*>(record->capture) : nullptr;
    f.Check(controller != nullptr &&
                controller->captureDevice() == avfoundation::AVCaptureDevice::devicesWithMediaType(avfoundation::AVMediaTypeVideo).at(1),
            "\"X 1\" did not open the second camera");
    // The script's texture asks for rate 0: the range of the lowest minimum
    // (1-60, not the first listed, 5-30) sets the camera's durations.
    if (controller != nullptr)
    {
        const auto& camera = *controller->captureDevice();
        f.Check(std::abs(CMTimeGetSeconds(camera.activeVideoMinFrameDuration()) - 1.0 / 60) < 1e-9 &&
                    std::abs(CMTimeGetSeconds(camera.activeVideoMaxFrameDuration()) - 1.0) < 1e-9,
                "rate 0 did not take the range of the lowest minimum");
    }
    DestroySingleObject(texture);

    // The class and its factory's texture: camera fields zero, no name, no
    // capture, the base's 16 x 16 and CPU-buffer flag until it opens.
    const Vorla::Type* type = TypeOf<WebCamTexture>();
    f.Check(type->GetPersistentTypeID() == 158 && !type->IsAbstract() && type->GetBaseClass() == TypeOf<BaseVideoTexture>() &&
                type->HasAttribute<HasNoReferencesAttribute>(),
            "the class registration");
    WebCamTexture* unnamed = ProduceUnnamedTexture();
    f.Check(unnamed->GetRequestedWidth() == 0 && unnamed->GetRequestedHeight() == 0 && unnamed->GetRequestedFPS() == 0.0f &&
                unnamed->GetDeviceName().empty() && !unnamed->IsRunning() && unnamed->GetCaptureRecord() == nullptr &&
                !unnamed->IsPlaying() && unnamed->GetDataWidth() == 16 && unnamed->GetDataHeight() == 16 && unnamed->UsesCPUBuffer() &&
                unnamed->GetBufferTextureFormat() == kTexFormatBGRA32,
            "the factory's texture");
    // Frame memory made the base's way (a spare row before the picture) goes
    // back as the base's block.
    unnamed->InitVideoMemory(8, 8);
    f.Check(unnamed->GetImageBuffer() != nullptr, "no frame memory");
    unnamed->ReleaseVideoMemory();
    f.Check(unnamed->GetImageBuffer() == nullptr, "frame memory kept");
    // A texture whose device name was never set opens the first camera and
    // keeps no CPU copy of its own.
    unnamed->Play();
    f.Check(!unnamed->UsesCPUBuffer(), "an open camera texture keeps the CPU-buffer flag");
    const WebCamCaptureRecord* first = unnamed->GetCaptureRecord();
    f.Check(unnamed->IsRunning() && first != nullptr &&
                static_cast<const CameraCaptureController*>(first->capture)->captureDevice() ==
                    avfoundation::AVCaptureDevice::devicesWithMediaType(avfoundation::AVMediaTypeVideo).at(0),
            "an unnamed texture did not open the first camera");
    DestroySingleObject(unnamed);
    return true;
}

// No camera: the device name, the messages of Play and of the early
// queries, and the null-reference exception of a script object without one.
bool WithoutACamera(uint64_t, Failures& f)
{
    DravikObject* exception = nullptr;
    DravikObject* script = NewScriptTexture("", 0, 0, &exception);
    auto* texture = dynamic_cast<WebCamTexture*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(script)));
    f.Check(exception == nullptr && texture != nullptr, "no texture");
    if (texture == nullptr)
        return true;
    f.Check(texture->GetDeviceName() == "no camera available.", std::string("device ") + texture->GetDeviceName().c_str());
    f.Check(texture->GetDataWidth() == 16 && texture->GetDataHeight() == 16, "not 16 x 16");
    // No camera and no registered device: an empty list.
    auto* array = reinterpret_cast<ScriptingArrayPtr>(CallScript("get_devices", nullptr, &exception));
    f.Check(exception == nullptr && array != nullptr && scripting_array_length(array) == 0, "devices without a camera");

    Logged().clear();
    DravikObject* angle = CallScript("get_videoRotationAngle", script, &exception);
    f.Check(exception == nullptr && angle != nullptr && *static_cast<int32_t*>(dravik_object_unbox(angle)) == 0, "angle not 0");
    f.Check(WasLoggedAsError("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0"), "no early-angle error");
    DravikObject* mirrored = CallScript("get_videoVerticallyMirrored", script, &exception);
    f.Check(exception == nullptr && mirrored != nullptr && !*static_cast<bool*>(dravik_object_unbox(mirrored)), "mirrored not false");
    f.Check(WasLoggedAsError("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false"),
            "no early-mirroring error");

    Logged().clear();
    CallScript("Play", script, &exception);
    f.Check(WasLoggedAsError("Cannot find webcam device no camera available.."), "no missing-device error");
    f.Check(!texture->IsRunning() && texture->IsPlaying(), "a failed open must leave it playing, not running");
    f.Check(texture->GetImageBuffer() == nullptr, "a CPU copy without a capture");

    // A texture without a device name finds no camera to default to.
    WebCamTexture* unnamed = ProduceUnnamedTexture();
    Logged().clear();
    unnamed->Play();
    f.Check(WasLoggedAsError("No available webcams are found. Either there is no webcam connected, or they are all in use by other "
                             "applications (like Skype)."),
            "no error for no camera at all");
    f.Check(!unnamed->IsRunning() && unnamed->IsPlaying() && unnamed->GetCaptureRecord() == nullptr, "an unnamed texture opened something");
    DestroySingleObject(unnamed);

    // A script object whose native texture is gone.
    DestroySingleObject(texture);
    CallScript("Play", script, &exception);
    f.Check(exception != nullptr && std::strcmp(dravik_class_get_name(dravik_object_get_class(exception)), "NullReferenceException") == 0,
            "no null-reference exception");
    return true;
}

// Camera access refused: the shell makes no capture and nothing is logged;
// the record stays with no capture in it, the queries answer without their
// early-access errors, the updates do nothing and each Play tries again.
bool RefusedAccess(uint64_t frame, Failures& f)
{
    static WebCamTexture* s_Texture = nullptr;
    if (frame == 1)
    {
        s_Texture = static_cast<WebCamTexture*>(CreateWebCamTextureForScript(nullptr, core::string(), 640, 480, 30.0f));
        Logged().clear();
        s_Texture->Play();
        const WebCamCaptureRecord* record = s_Texture->GetCaptureRecord();
        f.Check(!s_Texture->IsRunning() && s_Texture->IsPlaying(), "a refused capture must leave it playing, not running");
        f.Check(record != nullptr && record->capture == nullptr, "no record with a null capture after the refused open");
        f.Check(s_Texture->GetVideoRotationAngle() == 90, "a null capture in portrait is not 90");
        f.Check(!s_Texture->IsVideoVerticallyMirrored(), "a null capture is mirrored");
        f.Check(s_Texture->GetImageBuffer() == nullptr, "a copy without a capture");
        s_Texture->Stop();
        f.Check(!s_Texture->IsPlaying() && s_Texture->GetCaptureRecord() != nullptr, "stop of a texture not running");
        s_Texture->Play();
        f.Check(s_Texture->GetCaptureRecord() != nullptr && s_Texture->GetCaptureRecord()->capture == nullptr && !s_Texture->IsRunning(),
                "the second Play");
        f.Check(Logged().empty(), "a refused capture logs " + (Logged().empty() ? std::string() : Logged().front().text));
        return false;
    }
    BaseVideoTexture::UpdateVideoTextures();
    f.Check(!s_Texture->IsFrameUpdated() && s_Texture->GetDataWidth() == 16, "an update without a capture");
    if (frame < 5)
        return false;
    DestroySingleObject(s_Texture);
    return true;
}

// What the frames of one back camera filming a picture do to the texture.
struct FrameRun
{
    std::string flipped;   // the picture's BGRA rows, bottom first
    WebCamTexture* texture = nullptr;
    const WebCamCaptureRecord* firstRecord = nullptr;
    uint64_t firstFrame = 0;
    int phase = 0;
    int refusedCopies = 0;  // frames of a size the texture had not taken yet
};

FrameRun& Frames()
{
    static FrameRun run;
    return run;
}

bool FramesSizeCopyAndRestart(uint64_t frame, Failures& f)
{
    FrameRun& run = Frames();
    if (frame == 1)
    {
        run.texture = static_cast<WebCamTexture*>(CreateWebCamTextureForScript(nullptr, core::string(), 352, 288, 30.0f));
        f.Check(run.texture->GetDeviceName() == "Back", "an empty name is the first camera");
        run.texture->Play();
        f.Check(run.texture->IsRunning(), "not running");
        f.Check(run.texture->GetDataWidth() == 16 && run.texture->GetDataHeight() == 16 && run.texture->GetTexelSize().x == 0.0625f,
                "not 16 x 16 before the first frame");
        f.Check(run.texture->GetImageBuffer() == nullptr, "a CPU copy before the first frame");
        f.Check(run.texture->GetBufferTextureFormat() == kTexFormatBGRA32, "not BGRA");
        run.firstRecord = run.texture->GetCaptureRecord();
        return false;
    }
    // A frame of another size than the texture's: no copy until the update
    // has taken the size.
    if (const WebCamCaptureRecord* pending = run.texture->GetCaptureRecord(); pending != nullptr && pending->newFrame)
    {
        int width = 0, height = 0;
        VorlaCameraCaptureExtents(pending->capture, &width, &height);
        if (width != run.texture->GetDataWidth() || height != run.texture->GetDataHeight())
        {
            ++run.refusedCopies;
            f.Check(run.texture->GetImageBuffer() == nullptr && pending->frameRead == 0, "a copy of a frame of another size");
        }
    }
    BaseVideoTexture::UpdateVideoTextures();
    WebCamTexture& texture = *run.texture;
    if (run.phase == 0)
    {
        if (!texture.IsFrameUpdated())
            return false;
        f.Check(texture.GetDataWidth() == 352 && texture.GetDataHeight() == 288, "the frame's size not taken");
        f.Check(texture.GetTexelSize().x == 1.0f / 352 && texture.GetTexelSize().y == 1.0f / 288, "texel size");
        const uint32_t* copy = texture.GetImageBuffer();
        f.Check(copy != nullptr && std::memcmp(copy, run.flipped.data(), run.flipped.size()) == 0,
                "the copy is not the picture bottom row first in BGRA");
        f.Check(texture.GetCaptureRecord()->frameRead == 1 && texture.GetImageBuffer() == copy, "copied twice a frame");
        // One block of the picture's size, starting where the copy does: no
        // spare row before it.
        f.Check(reinterpret_cast<uintptr_t>(copy) % 16 == 0, "the copy is not 16-byte aligned");
#if !VORLA_SANITIZER_BUILD
        // (Under the sanitizers the system heap serves it and checks its bounds.)
        f.Check(GetMemoryManager().GetPtrSize(copy) >= size_t(352) * 288 * 4, "the copy is not a block of its own");
#endif
        // The player's view is portrait: the back camera's picture is turned by 90.
        f.Check(texture.GetVideoRotationAngle() == 90, "portrait back camera not 90");
        VorlaView* view = VorlaView::mainView();
        f.Check(view != nullptr, "no view to turn");
        if (view != nullptr)
        {
            auto* front = static_cast<WebCamTexture*>(CreateWebCamTextureForScript(nullptr, core::string("Front"), 352, 288, 30.0f));
            front->Play();
            view->willRotateToOrientation(4, 0);
            f.Check(texture.GetVideoRotationAngle() == 180, "landscape right back camera not 180");
            f.Check(front->GetVideoRotationAngle() == 0, "landscape right front camera not 0");
            view->willRotateToOrientation(1, 0);
            DestroySingleObject(front);
        }
        f.Check(texture.IsVideoVerticallyMirrored(), "GL frames are flipped");
        texture.Pause();
        f.Check(!texture.IsPlaying() && texture.IsRunning(), "pause stops the capture");
        texture.Play();
        f.Check(texture.GetCaptureRecord() == run.firstRecord && texture.IsRunning(), "play after pause opened another capture");
        texture.Stop();
        f.Check(!texture.IsRunning() && !texture.IsPlaying() && texture.GetCaptureRecord() == nullptr, "stop kept the capture");
        f.Check(texture.GetImageBuffer() == nullptr, "stop kept the CPU copy");
        // Reopened for another preset, the frames change size.
        texture.SetRequestedWidth(640);
        texture.SetRequestedHeight(480);
        texture.Play();
        f.Check(texture.IsRunning() && texture.GetCaptureRecord() != nullptr, "play after stop did not reopen");
        run.phase = 1;
        return false;
    }
    // The reopened capture delivers again; the copy is made anew.
    if (!texture.IsFrameUpdated())
        return false;
    f.Check(texture.GetDataWidth() == 640 && texture.GetDataHeight() == 480 && texture.GetTexelSize().x == 1.0f / 640 &&
                texture.GetTexelSize().y == 1.0f / 480,
            "the new frame size not taken");
    f.Check(texture.GetImageBuffer() != nullptr, "no copy after reopening");
    f.Check(run.refusedCopies == 2, "the first frame of each size should find the copy refused, not " + std::to_string(run.refusedCopies));
    const size_t listed = BaseVideoTexture::GetVideoTextureCount();
    DestroySingleObject(&texture);
    f.Check(BaseVideoTexture::GetVideoTextureCount() == listed - 1, "destroyed texture still listed");
    return true;
}
// Keeps the texture bindings and sampling parameters a frame's update hands
// the device, in full.
class BindingProbe : public GfxDeviceRecording
{
public:
    BindingProbe() : GfxDeviceRecording(kGfxRendererOpenGLES3x) {}
    void SetTextures(ShaderType stage, int count, const GfxTextureParam* textures) override
    {
        for (int i = 0; i < count; ++i)
            bindings.push_back({stage, textures[i]});
    }
    void SetTextureSamplingParams(TextureID id, const GfxTextureSamplingParams& params) override { sampling.push_back({id, params}); }

    std::vector<std::pair<ShaderType, GfxTextureParam>> bindings;
    std::vector<std::pair<TextureID, GfxTextureSamplingParams>> sampling;
};

struct ProbeRun
{
    WebCamTexture* texture = nullptr;
    int probed = 0;
};

ProbeRun& Probed()
{
    static ProbeRun run;
    return run;
}

// The update of each new frame, with the probe as the device: under OpenGL ES
// the frame's texture is bound for the fragment stage with the video
// sampling; under Metal nothing reaches the device.
bool UpdateBindsTheFrameUnlessMetal(uint64_t frame, Failures& f)
{
    ProbeRun& run = Probed();
    if (frame == 1)
    {
        run.texture = static_cast<WebCamTexture*>(CreateWebCamTextureForScript(nullptr, core::string(), 640, 480, 30.0f));
        run.texture->Play();
        f.Check(run.texture->IsRunning(), "not running");
        return false;
    }
    WebCamTexture& texture = *run.texture;
    if (texture.GetCaptureRecord() == nullptr || !texture.GetCaptureRecord()->newFrame)
        return false;
    const bool metal = run.probed == 1;
    const int savedApi = _renderingAPI;
    if (metal)
        _renderingAPI = apiMetal;
    else
        f.Check(_renderingAPI != apiMetal, "the player runs Metal");
    GfxDevice* player = &GetGfxDevice();
    BindingProbe probe;
    SetGfxDevice(&probe);
    BaseVideoTexture::UpdateVideoTextures();
    SetGfxDevice(player);
    _renderingAPI = savedApi;
    f.Check(texture.IsFrameUpdated() && texture.GetCaptureRecord()->newFrame == 0, "the frame was not taken");
    f.Check(texture.GetDataWidth() == 640 && texture.GetDataHeight() == 480, "the frame's size not taken");
    const TextureID id = texture.GetTextureID();
    if (metal)
    {
        f.Check(probe.bindings.empty() && probe.sampling.empty(), "Metal keeps its samplers apart: nothing to set");
        DestroySingleObject(&texture);
        return true;
    }
    f.Check(probe.bindings.size() == 1 && probe.bindings[0].first == kShaderFragment &&
                probe.bindings[0].second.textureID.m_ID == id.m_ID && probe.bindings[0].second.textureUnit == 0 &&
                probe.bindings[0].second.samplerUnit == 0 && probe.bindings[0].second.multisampled == 0,
            "not one fragment-stage binding of the texture's ID");
    f.Check(probe.sampling.size() == 1 && probe.sampling[0].first.m_ID == id.m_ID, "no sampling for the texture's ID");
    if (probe.sampling.size() == 1)
    {
        const GfxTextureSamplingParams& p = probe.sampling[0].second;
        f.Check(p.dimension == kTexDim2D && p.filter == kTexFilterBilinear && p.wrapU == kTexWrapClamp && p.wrapV == kTexWrapClamp &&
                    p.wrapW == kTexWrapClamp && p.anisoLevel == 1 && p.mipBias == 0.0f && !p.hasMipMaps && p.colorSpace == 0 &&
                    p.shadowSamplingMode == 2,
                "the video sampling: 2D, bilinear, clamped, aniso 1, no bias, no mips, colour space 0, no shadow comparison");
    }
    ++run.probed;
    return false;
}
} // namespace

TEST(WebCamTextureDeathTest, ListsCamerasWithUniqueNamesAndOpensTheNamedOne)
{
    const std::string x = std::string("camera X\n presets 352x288 640x480 1280x720 1920x1080\n rates 5-30 1-60\n");
    const std::string cameras = x + x + x + "camera Selfie\n position front\n" + kEveryPreset;
    EXPECT_EXIT(RunSteps(cameras, &ListsUniqueNames), ::testing::ExitedWithCode(0), "");
}

TEST(WebCamTextureDeathTest, WithoutACameraPlayLogsAndTheEarlyQueriesAnswerZero)
{
    EXPECT_EXIT(RunSteps("permission video authorized\n", &WithoutACamera), ::testing::ExitedWithCode(0), "");
}

TEST(WebCamTextureDeathTest, RefusedCameraAccessLeavesItPlayingWithoutACaptureOrAMessage)
{
    EXPECT_EXIT(RunSteps(std::string("camera Back\n") + kEveryPreset + "permission video denied\n", &RefusedAccess),
                ::testing::ExitedWithCode(0), "");
}

TEST(WebCamTextureDeathTest, FramesSetTheSizeTheCopyIsBottomRowFirstAndStopReopens)
{
    const std::string folder = MakeTestFolder("webcam-texture");
    ASSERT_FALSE(MakeTestMovie(folder, "card.png", "-f lavfi -i testsrc2=size=352x288 -frames:v 1").empty());
    Frames().flipped = RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + folder + "/card.png' -vf vflip -pix_fmt bgra -f rawvideo -");
    ASSERT_EQ(Frames().flipped.size(), 352u * 288 * 4);
    const std::string cameras = std::string("camera Back\n") + kEveryPreset + " image " + folder + "/card.png\ncamera Front\n position front\n" +
                                kEveryPreset;
    EXPECT_EXIT(RunSteps(cameras, &FramesSizeCopyAndRestart), ::testing::ExitedWithCode(0), "");
}

TEST(WebCamTextureDeathTest, EachFramesUpdateBindsItWithVideoSamplingExceptUnderMetal)
{
    EXPECT_EXIT(RunSteps(std::string("camera Back\n") + kEveryPreset, &UpdateBindsTheFrameUnlessMetal), ::testing::ExitedWithCode(0), "");
}
