#pragma once
// Whole-player scene tests: a copy of the built application folder whose
// first scene the Tools' serialized-file writer writes from objects made in a
// frame of the booted runtime (its classes and scripts are needed), then
// `vorla-player --headless` run on that copy (or the player run in the test's
// own process, under a controller that watches it), and its captures handed
// to a Python reference. For the shell tests, which know the built folder.
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/ScenePreload/ScenePreload.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace playerscene
{
template<class T>
T* New()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// The objects of one scene file, in the order they are written.
struct Scene
{
    std::vector<Object*> scripts;   // written first: loading a behaviour looks its script up
    std::vector<Object*> objects;
    std::vector<Object*> loaded;    // objects of the player's files the scene refers to
    std::vector<Object*> built;     // made and woken by the runtime: written as they are, inactive ones inactive
    SerializedFileWriter writer{true};

    // A game object with a rect transform under the parent (none: a root),
    // at (x, y) from the parent's centre, w by h.
    GameObject* Add(const char* name, GameObject* parent, float x, float y, float w, float h)
    {
        GameObject* go = New<GameObject>();
        go->SetName(name);
        auto* rect = New<UI::RectTransform>();
        go->AddComponentInternal(rect);
        if (parent != nullptr)
            rect->SetParent(parent->QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
        rect->SetAnchoredPosition(Vector2f(x, y));
        rect->SetSizeDelta(Vector2f(w, h));
        objects.push_back(go);
        objects.push_back(rect);
        return go;
    }
    // A game object with a plain transform.
    GameObject* AddPlain(const char* name)
    {
        GameObject* go = New<GameObject>();
        go->SetName(name);
        Transform* transform = New<Transform>();
        go->AddComponentInternal(transform);
        objects.insert(objects.end(), {go, transform});
        return go;
    }
    // The script component of the UI class; its script object.
    DravikObject* AddScript(GameObject& go, const char* className)
    {
        return AddScript(go, UIScripts::UIClass(className));
    }
    DravikObject* AddScript(GameObject& go, DravikClass* klass)
    {
        MonoScript* script = CreateMonoScriptFromScriptingType(klass);
        scripts.push_back(script);
        MonoBehaviour* behaviour = New<MonoBehaviour>();
        go.AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        objects.push_back(behaviour);
        return reinterpret_cast<DravikObject*>(behaviour->GetInstance());
    }
    // A canvas renderer and the UI graphic class's script component.
    UIScripts::GraphicScript* AddGraphic(GameObject& go, const char* className)
    {
        auto* renderer = New<UI::CanvasRenderer>();
        go.AddComponentInternal(renderer);
        objects.push_back(renderer);
        return reinterpret_cast<UIScripts::GraphicScript*>(AddScript(go, className));
    }
    UIScripts::GraphicScript* AddGraphic(GameObject& go, const char* className, VorlaEngineScripts::ColorScript colour)
    {
        UIScripts::GraphicScript* graphic = AddGraphic(go, className);
        if (graphic != nullptr)
            graphic->m_Color = colour;
        return graphic;
    }
    // A camera clearing to the grey every capture's reference draws.
    Camera* AddCamera()
    {
        GameObject* go = AddPlain("Camera");
        Camera* camera = New<Camera>();
        go->AddComponentInternal(camera);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.25f, 0.25f, 1.0f));
        objects.push_back(camera);
        return camera;
    }
    // An event system with the standalone input module; false when either is
    // missing.
    bool AddEventSystem()
    {
        GameObject* go = AddPlain("EventSystem");
        const bool system = AddScript(*go, "EventSystem") != nullptr;
        return AddScript(*go, "StandaloneInputModule") != nullptr && system;
    }
    // An overlay canvas root, 100 by 100 until it fits the screen.
    GameObject* AddCanvas(const char* name = "Canvas")
    {
        GameObject* go = Add(name, nullptr, 0, 0, 100, 100);
        auto* canvas = New<UI::Canvas>();
        go->AddComponentInternal(canvas);
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        objects.push_back(canvas);
        return go;
    }
    // References to the built-in font load from the player's resources, not this
    // file.
    void ReferToBuiltinFont(TextRendering::Font& font)
    {
        FileIdentifier resources;
        resources.pathName = BuiltinResourceManager::kResourcePath;
        writer.AddExternalReference(font.GetInstanceID(), writer.AddExternal(resources), 10102);
    }
    // References to an object the booted player loaded from one of its files
    // load it from that file; false when it came from none.
    bool ReferToLoaded(Object& object)
    {
        PersistentManager& manager = GetPersistentManager();
        SerializedObjectIdentifier address;
        if (!manager.InstanceIDToSerializedObjectIdentifier(object.GetInstanceID(), address) || address.serializedFileIndex < 0)
            return false;
        FileIdentifier file;
        file.pathName = manager.PathIDToPathNameInternal(address.serializedFileIndex);
        writer.AddExternalReference(object.GetInstanceID(), writer.AddExternal(file), address.localIdentifierInFile);
        loaded.push_back(&object);
        return true;
    }
    // The shared assets' preload data lists the objects of other files the
    // scene refers to and all they refer to, where the booted player loaded
    // them from.
    bool WritePreloadData(const std::string& bundle)
    {
        PersistentManager& manager = GetPersistentManager();
        const scenepreload::Locate locate = [&manager](int32_t instanceID, core::string& path, int64_t& localIdentifier) {
            SerializedObjectIdentifier address;
            if (!manager.InstanceIDToSerializedObjectIdentifier(instanceID, address) || address.serializedFileIndex < 0)
                return false;
            path = manager.PathIDToPathNameInternal(address.serializedFileIndex);
            localIdentifier = address.localIdentifierInFile;
            return true;
        };
        SerializedFileWriter shared(true);
        auto* preload = New<PreloadData>();
        scenepreload::ListReferencedObjects(loaded, locate, shared, *preload);
        shared.AddObject(*preload, 1);
        return shared.WriteToFile(core::string((bundle + "/Data/sharedassets0.assets").c_str()));
    }
    // Activates the game objects and writes the first scene of the folder.
    bool Write(const std::string& bundle)
    {
        for (Object* object : objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(object))
                go->Activate();
        int64_t pathID = 1;
        for (Object* object : scripts)
            writer.AddObject(*object, pathID++);
        for (Object* object : objects)
            writer.AddObject(*object, pathID++);
        for (Object* object : built)
            writer.AddObject(*object, pathID++);
        return (loaded.empty() || WritePreloadData(bundle)) && writer.WriteToFile(core::string((bundle + "/Data/level0").c_str()));
    }
};

// A stored listener on the event: GameObject.SetActive(false) on the target.
inline bool StoreDeactivatingCall(VorlaEngineScripts::VorlaEventScript* event, GameObject& target)
{
    using namespace VorlaEngineScripts;
    auto* call = reinterpret_cast<PersistentCallScript*>(dravik_object_new(ScriptClassOf<PersistentCallScript>()));
    DravikObject* exception = nullptr;
    dravik_runtime_object_init(&call->header, &exception);
    if (exception != nullptr || call->m_Arguments == nullptr || event == nullptr)
        return false;
    call->m_Target = reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(&target));
    call->m_MethodName = dravik_string_new("SetActive");
    call->m_Mode = 6;   // one stored bool
    call->m_Arguments->m_BoolArgument = false;
    dravik_list_add(event->base.m_PersistentCalls->m_Calls, call);
    return true;
}

// Fills the scene: 0 when every part was made, otherwise after saying what is
// missing.
using SceneMaker = int (*)(Scene&);

class WritingController : public VorlaAppController
{
public:
    WritingController(std::string bundle, SceneMaker make) : m_Bundle(std::move(bundle)), m_Make(make) {}
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        Scene scene;
        const int made = m_Make(scene);
        exit(made != 0 ? made : scene.Write(m_Bundle) ? 0 : 1);
    }

private:
    std::string m_Bundle;
    SceneMaker m_Make;
};

// The body of a death test: boots the runtime, makes and writes the scene in
// its first frame and exits 0 when it was written.
[[noreturn]] inline void BootAndWriteScene(const std::string& bundle, SceneMaker make)
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new WritingController(bundle, make), 2) == 0 ? 3 : 4);
}

// A fresh folder "<name>-bundle-*" holding a copy of the built data folder;
// empty when the copy failed.
inline std::string CopyOfBuiltBundle(const std::string& name)
{
    const std::string bundle = MakeTestFolder((name + "-bundle").c_str());
    const std::string command = "cp -r '" + shellprocesstest::BuiltBundle() + "/Data' '" + bundle + "/Data'";
    return !bundle.empty() && std::system(command.c_str()) == 0 ? bundle : std::string();
}

struct PlayerRun
{
    int status = -1;
    std::string output;   // stdout and stderr together
};

// `vorla-player --headless` on the folder for that many frames, a capture
// every `every` frames into `frames`, fed the touches file's lines when given.
// A player that hangs is stopped after ten minutes (status 124) so that the
// test fails instead of waiting for ever.
inline PlayerRun RunPlayer(const std::string& name, const std::string& bundle, const std::string& frames, int frameCount, int every,
                           const std::string& touchLines = std::string())
{
    const std::string touches = touchLines.empty() ? std::string() : touchesfiletest::WriteTouchesFile(name + "-touches", touchLines);
    PlayerRun run;
    run.output = RunCommand(
        "HOME='" + MakeTestFolder((name + "-home").c_str()) + "' timeout --kill-after=10 600 '" + shellprocesstest::BuiltBundle() +
            "/vorla-player' --bundle '" +
            bundle + "' --headless" + (touches.empty() ? std::string() : " --touches '" + touches + "'") + " --frames " +
            std::to_string(frameCount) + " --screenshot '" + frames + "' --screenshot-every " + std::to_string(every) + " 2>&1",
        &run.status);
    if (!touches.empty())
        unlink(touches.c_str());
    return run;
}

// The colour class of the pixel at each canvas point (x, y), y up from the
// centre of the 1125 x 2436 capture of an unscaled canvas: red, green,
// yellow or blue, else the pixel's values; "failed: ..." when PIL failed.
inline std::string ColoursAt(const std::string& png, std::initializer_list<std::pair<float, float>> points)
{
    std::string arguments;
    for (const auto& [x, y] : points)
        arguments += " " + std::to_string(static_cast<int>(562.5f + x)) + " " + std::to_string(static_cast<int>(1218.0f - y));
    const std::string script = "import sys\nfrom PIL import Image\nim = "
                               "Image.open(sys.argv[1]).convert('RGB')\na = "
                               "[int(v) for v in sys.argv[2:]]\n"
                               "names = {(1,0,0): 'red', (0,1,0): 'green', "
                               "(1,1,0): 'yellow', (0,0,1): 'blue'}\nout = []\n"
                               "for i in range(0, len(a), 2):\n"
                               "    p = im.getpixel((a[i], a[i + 1]))\n"
                               "    out.append(names.get(tuple(int(c > 200) if c "
                               "> 200 or c < 40 else 9 for c in p), str(p)))\n"
                               "print(' '.join(out))\n";
    int status = -1;
    std::string result =
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" '" + png + "'" + arguments + " 2>&1", &status);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return status == 0 ? result : "failed: " + result;
}
} // namespace playerscene
