// The whole player on a copy of the built folder whose first scene the
// serialized-file writer made: an event system with a standalone input
// module, and a handler object with a raycaster that reports it under every
// point. Taps from a touches file reach the handler's pointer-down, pointer-up
// and click, in the frames the file gives, through the engine's input.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/UI/Events/BaseRaycaster.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace playerscene;

namespace
{
using namespace VorlaEngineScripts;

// "frame:Event", what the handler heard. Plain text: no managed references.
std::vector<std::string> s_Heard;
int s_Frame = 0;

template<const char* Name>
void Hear(MonoBehaviourScript*, DravikObject*)
{
    s_Heard.push_back(std::to_string(s_Frame) + ":" + Name);
}
constexpr char kDown[] = "PointerDown";
constexpr char kUp[] = "PointerUp";
constexpr char kClick[] = "PointerClick";

// Every point hits the raycaster's own object.
void HitSelf(DravikObject* self, DravikObject* eventData, DravikObject* results)
{
    UIScripts::RaycastResultScript hit{};
    hit.m_GameObject = GetGameObject(reinterpret_cast<ComponentScript*>(self));
    hit.module = reinterpret_cast<UIScripts::BaseRaycasterScript*>(self);
    hit.index = static_cast<float>(dravik_list_count(results));
    hit.screenPosition = reinterpret_cast<UIScripts::PointerEventDataScript*>(eventData)->position;
    dravik_list_add(results, &hit);
}

DravikObject* NoCamera(DravikObject*)
{
    return nullptr;
}

constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kHandlerMethods[] = {
    {"OnPointerDown", "System.Void", "VorlaEngine.UI.PointerEventData", kMember, DravikInstanceThunkFor<&Hear<kDown>>},
    {"OnPointerUp", "System.Void", "VorlaEngine.UI.PointerEventData", kMember, DravikInstanceThunkFor<&Hear<kUp>>},
    {"OnPointerClick", "System.Void", "VorlaEngine.UI.PointerEventData", kMember, DravikInstanceThunkFor<&Hear<kClick>>},
};
const char* const kHandlerInterfaces[] = {"VorlaEngine.UI.IPointerDownHandler", "VorlaEngine.UI.IPointerUpHandler",
                                          "VorlaEngine.UI.IPointerClickHandler"};
const DravikMethodDefinition kRaycasterMethods[] = {
    {"Raycast", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>", kOverride,
     DravikInstanceThunkFor<&HitSelf>},
    {"get_eventCamera", "VorlaEngine.Camera", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&NoCamera>},
};
const DravikClassDefinition kClasses[] = {
    {"", "TapHandler", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(MonoBehaviourScript), {}, kHandlerMethods, {}, kHandlerInterfaces},
    {"", "EverywhereRaycaster", "VorlaEngine.UI.BaseRaycaster", kDravikClassPublic, sizeof(MonoBehaviourScript), {}, kRaycasterMethods},
};

template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The first scene: one object per role, each script a stored behaviour.
// The scripts come first: loading a behaviour looks its script up.
bool WriteScene(const std::string& path)
{
    struct Role
    {
        const char* name;
        std::vector<std::array<const char*, 3>> scripts;
    };
    const Role roles[] = {
        {"EventSystem",
         {{"EventSystem", UIScripts::kUINamespace, UIScripts::kUIAssembly}, {"StandaloneInputModule", UIScripts::kUINamespace, UIScripts::kUIAssembly}}},
        {"Handler", {{"TapHandler", "", BleMeter::kBleMeterAssembly}, {"EverywhereRaycaster", "", BleMeter::kBleMeterAssembly}}},
    };
    SerializedFileWriter writer(true);
    std::vector<Object*> scripts;
    std::vector<Object*> rest;
    std::vector<GameObject*> gameObjects;
    for (const Role& role : roles)
    {
        GameObject* go = New<GameObject>();
        go->SetName(role.name);
        Transform* transform = New<Transform>();
        go->AddComponentInternal(transform);
        rest.push_back(go);
        rest.push_back(transform);
        for (const auto& s : role.scripts)
        {
            // A script of the class as loading finds it, so the behaviour stores its fields.
            DravikClass* klass = dravik_class_from_name(dravik_image_loaded(s[2]), s[1], s[0]);
            MonoScript* script = CreateMonoScriptFromScriptingType(klass);
            MonoBehaviour* behaviour = New<MonoBehaviour>();
            go->AddComponentInternal(behaviour);
            behaviour->SetScript(PPtr<MonoScript>(script));
            scripts.push_back(script);
            rest.push_back(behaviour);
        }
        go->Activate();
        gameObjects.push_back(go);
    }
    int64_t pathID = 1;
    for (Object* object : scripts)
        writer.AddObject(*object, pathID++);
    for (Object* object : rest)
        writer.AddObject(*object, pathID++);
    const bool ok = writer.WriteToFile(core::string(path.c_str()));
    // The writer's own objects leave before the scene brings its copies.
    for (GameObject* go : gameObjects)
        DestroyObjectHighLevel(go);
    for (Object* script : scripts)
        DestroySingleObject(script);
    return ok;
}

// The classes the scene names join the player's script image before its first scene loads.
class TapController : public VorlaAppController
{
public:
    void preStartVorla() override
    {
        dravik_image_add_classes(dravik_image_loaded(BleMeter::kBleMeterAssembly), kClasses);
        VorlaAppController::preStartVorla();
    }
    std::string bundle;
    void repaintDisplayLink() override
    {
        s_Frame = ++ticks;
        // Once scripts run, the scene is written over the first one and loaded in its place.
        if (ticks == 1)
        {
            if (!WriteScene(bundle + "/Data/level0"))
            {
                std::fprintf(stderr, "the scene was not written\n");
                std::exit(3);
            }
            PlayerLoadFirstScene(false);
        }
        VorlaAppController::repaintDisplayLink();
    }
    int ticks = 0;
};

void TapThroughThePlayer(const std::string& bundle)
{
    // A tap over frames 4 and 5; a second one begins and ends within frame 8,
    // and the input reports its end in the next frame.
    const std::string touches = OpenTouchesFile("ui-event-taps", "4 0 began 100 200\n"
                                                                 "5 0 ended 100 200\n"
                                                                 "8 1 began 300 400\n"
                                                                 "8 1 ended 300 400\n");
    if (touches.empty())
        std::exit(2);
    shellprocesstest::PrepareProcess(bundle);
    TapController* controller = new TapController();
    controller->bundle = bundle;
    const int status = shellprocesstest::RunApplication(*controller, 12);
    CloseTouchesFile(touches);

    std::string heard;
    for (const std::string& e : s_Heard)
        heard += (heard.empty() ? "" : ",") + e;
    std::fprintf(stderr, "status=%d frames=%d heard=%s\n", status, controller->ticks, heard.c_str());
    std::exit(status == 0 && heard == "4:PointerDown,5:PointerUp,5:PointerClick,8:PointerDown,9:PointerUp,9:PointerClick" ? 0 : 1);
}
} // namespace

TEST(PlayerUIEventSystemDeathTest, TapsFromATouchesFileReachAStoredHandlerThroughTheEventSystem)
{
    const std::string bundle = MakeTestFolder("ui-event-bundle");
    ASSERT_EQ(0, std::system(("cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'").c_str()));
    EXPECT_EXIT(TapThroughThePlayer(bundle), ::testing::ExitedWithCode(0), "");
    std::system(("rm -rf '" + bundle + "'").c_str());
}
