// A script that sets the camera's three static callbacks in a whole player
// run on the built folder hears each of them once a frame, in order, and
// finds the first scene's one camera.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"

#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace VorlaEngineScripts;

// Registers two script classes in a loaded assembly, puts one on the scene's camera, and lets its
// Awake hook static methods of the other into the camera callbacks. Each callback appends a letter
// to a shared log, and the controller appends a bar before each tick, so the log can be cut into
// frames afterwards. All of this state lives in the death test's child, which judges it itself and
// hands back just an exit code and a line on stderr.
constexpr int kFrames = 10;
std::vector<char> s_Calls;
int32_t s_CamerasFound = -1;

void OnPreCull(CameraScript*) { s_Calls.push_back('c'); }
void OnPreRender(CameraScript*) { s_Calls.push_back('r'); }
void OnPostRender(CameraScript*) { s_Calls.push_back('p'); }

// The base comes first, so a pointer to the script is also a pointer to its MonoBehaviour part;
// the class table takes its instance size from this struct.
struct SetterScript
{
    MonoBehaviourScript base;
};

// Finds the classes of the table below, in the empty namespace, once the first tick has added them
// to the image.
DravikClass* TestClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(BleMeter::kBleMeterAssembly), "", name);
}

DravikObject* Callback(const char* method)
{
    DravikClass* callback = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Camera/CameraCallback");
    // The target is null because the recorder's methods are static.
    return dravik_delegate_new(callback, nullptr, dravik_class_get_method_from_name(TestClass("CameraCallbackRecorder"), method, 1));
}

// The script: sets the three callbacks and counts the cameras.
void SetterAwake(SetterScript*)
{
    CameraStatics& callbacks = CameraCallbacks();
    // Combining keeps callbacks that are already set, where a plain assignment would drop them.
    callbacks.onPreCull = dravik_delegate_combine(callbacks.onPreCull, Callback("OnPreCull"));
    callbacks.onPreRender = dravik_delegate_combine(callbacks.onPreRender, Callback("OnPreRender"));
    callbacks.onPostRender = dravik_delegate_combine(callbacks.onPostRender, Callback("OnPostRender"));
    DravikArray* cameras = dravik_array_new(ScriptClassOf<CameraScript>(), uint32_t(CameraAllCamerasCount()));
    s_CamerasFound = CameraGetAllCameras(cameras);
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kRecorderMethods[] = {
    {"OnPreCull", "System.Void", "VorlaEngine.Camera", kStatic, DravikThunkFor<&OnPreCull>},
    {"OnPreRender", "System.Void", "VorlaEngine.Camera", kStatic, DravikThunkFor<&OnPreRender>},
    {"OnPostRender", "System.Void", "VorlaEngine.Camera", kStatic, DravikThunkFor<&OnPostRender>},
};
const DravikMethodDefinition kSetterMethods[] = {
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&SetterAwake>},
};
const DravikClassDefinition kClasses[] = {
    {"", "CameraCallbackRecorder", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kRecorderMethods},
    {"", "CameraCallbackSetter", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(SetterScript), {}, kSetterMethods},
};

// Before the first frame, the first scene's one camera gets the script.
class SetterController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        ++ticks;
        if (ticks == 1)
            dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kClasses);
        // Tried again on later ticks until a camera exists and the component is added, but the run
        // passes only if that happened on tick 1; otherwise the first frames would lack their
        // letters.
        if (!added && CameraAllCamerasCount() > 0)
        {
            DravikArray* cameras = dravik_array_new(ScriptClassOf<CameraScript>(), uint32_t(CameraAllCamerasCount()));
            CameraGetAllCameras(cameras);
            auto* camera = reinterpret_cast<CameraScript*>(dravik_array_get_ref(cameras, 0));
            added = AddComponent(GetGameObject(&camera->base.base), dravik_class_get_type_object(TestClass("CameraCallbackSetter"))) != nullptr;
            addedAt = ticks;
        }
        // The mark goes in before the base class runs the frame, so the letters that frame logs
        // follow its own bar.
        s_Calls.push_back('|');
        VorlaAppController::repaintDisplayLink();
    }

    int ticks = 0;
    int addedAt = 0;
    bool added = false;
};

void RunTenFrames()
{
    shellprocesstest::PrepareProcess();
    SetterController* controller = new SetterController();
    const int status = shellprocesstest::RunApplication(*controller, kFrames + 1);
    const std::string calls(s_Calls.begin(), s_Calls.end());
    // What each of the first ten frames heard: the calls after its tick mark.
    std::vector<std::string> frames;
    // For example "|crp|crp" becomes two entries of "crp"; letters before the first bar would be
    // dropped.
    for (char c : calls)
    {
        if (c == '|')
            frames.emplace_back();
        else if (!frames.empty())
            frames.back() += c;
    }
    // Each frame culls, then renders the camera: pre-cull, pre-render,
    // post-render, once each.
    bool ordered = frames.size() >= size_t(kFrames);
    // The size check above comes first, so indexing up to kFrames stays in range even when the run
    // ended early.
    for (int i = 0; ordered && i < kFrames; ++i)
        ordered = frames[i] == "crp";
    std::fprintf(stderr, "status=%d added=%d cameras=%d calls=%s\n", status, controller->added, s_CamerasFound, calls.c_str());
    std::exit(status == 0 && controller->added && controller->addedAt == 1 && s_CamerasFound == 1 && ordered ? 0 : 1);
}

TEST(PlayerCameraCallbacksDeathTest, TenFramesCallTheCallbacksInOrderAndFindOneCamera)
{
    EXPECT_EXIT(RunTenFrames(), ::testing::ExitedWithCode(0), "");
}
} // namespace
