#pragma once
// The player run headless inside a death test's own process: frame counts
// and the headless clock, captures of frames, and the objects of the running
// scene found by name. The capture options, the run loop's clock and its
// input source take plain functions, so the counts are one per process; each
// death test runs one player in its own child.
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Classes/VorlaAppController.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIDefaultMaterials.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Platform/UIKit/TouchesFileTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace playerscene
{
// A controller that counts each display-link frame before the player draws
// it; what a test does at a frame goes in its hooks, the frame's number
// (from 1) given.
class CountingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        const uint64_t frame = ++Count();
        BeforeFrame(frame);
        VorlaAppController::repaintDisplayLink();
        AfterFrame(frame);
    }
    // The frames begun so far: the capture options' frame function.
    static uint64_t Frame() { return Count(); }

protected:
    virtual void BeforeFrame(uint64_t) {}
    virtual void AfterFrame(uint64_t) {}

private:
    static uint64_t& Count()
    {
        static uint64_t count = 0;
        return count;
    }
};

// The headless clock as the process entry runs it: the run loop's input
// source stores the frame about to run, and one frame is 1/60 s.
inline std::atomic<uint64_t>& ClockFrameCount()
{
    static std::atomic<uint64_t> frame{0};
    return frame;
}
inline uint64_t ClockFrame()
{
    return ClockFrameCount().load();
}
inline double ClockSeconds()
{
    return static_cast<double>(ClockFrame()) / 60.0;
}
inline void CountClockFrame(uint64_t framesFired)
{
    ClockFrameCount().store(framesFired + 1);
}
inline void CountClockFrameAndPumpEvents(uint64_t framesFired)
{
    CountClockFrame(framesFired);
    uikit::PumpEvents(framesFired + 1);
}
// The run loop on the headless clock; with pumpEvents its input source also
// delivers each frame's events just before it.
inline void UseHeadlessClock(bool pumpEvents)
{
    uikit::RunLoop::Main().SetInputSource(pumpEvents ? &CountClockFrameAndPumpEvents : &CountClockFrame);
    uikit::RunLoop::Main().SetClock(&ClockSeconds);
}

// Captures every `every` frames into the folder, the frames counted by a
// CountingController; after saying why, the process exits 2 when they cannot
// be set up.
inline void CaptureEvery(const std::string& folder, int every)
{
    std::string error;
    if (!ConfigureScreenshotOptions(folder.c_str(), std::to_string(every).c_str(), &CountingController::Frame, &VorlaReadBoundFramebuffer,
                                    error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
}

// How a run in this process is fed and watched.
struct HereOptions
{
    std::string touchLines;          // a touches file of these lines, each frame's events pumped just before it
    std::string frames;              // captures into this folder,
    int every = 0;                   // every that many frames,
    uint64_t (*frame)() = nullptr;   // counted by the controller
};

inline void PumpEventsForNextFrame(uint64_t framesFired)
{
    uikit::PumpEvents(framesFired + 1);
}

// The headless event source reads the touches file "<name>" of these lines,
// each frame's events pumped just before it. The file; empty, after saying
// why, when it could not be opened.
inline std::string OpenTouchesFile(const std::string& name, const std::string& lines)
{
    const std::string touches = touchesfiletest::WriteTouchesFile(name, lines);
    std::string error;
    if (!touchesfiletest::OpenHeadlessOnTouchesFile(touches, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return std::string();
    }
    uikit::RunLoop::Main().SetInputSource(&PumpEventsForNextFrame);
    return touches;
}
inline void CloseTouchesFile(const std::string& touches)
{
    uikit::CloseEventSource();
    unlink(touches.c_str());
}

// The body of a death test: the player runs headless in this process on the
// folder under the controller for that many frames. The run's status; 2 when
// the touches or the captures could not be set up.
inline int RunPlayerHere(const std::string& name, const std::string& bundle, VorlaAppController& controller, int64_t frameCount,
                         const HereOptions& options = {})
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string touches, error;
    if (!options.touchLines.empty() && (touches = OpenTouchesFile(name + "-touches", options.touchLines)).empty())
        return 2;
    shellprocesstest::PrepareProcess(bundle);
    if (!options.frames.empty() &&
        !ConfigureScreenshotOptions(options.frames.c_str(), std::to_string(options.every).c_str(), options.frame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    const int status = shellprocesstest::RunApplication(controller, frameCount);
    if (!touches.empty())
        CloseTouchesFile(touches);
    return status;
}

// The body of a death test: the player headless in this process on the built
// folder under the controller for that many frames; with a folder, captures
// every `every` frames into it, the frames counted by a CountingController.
// The run's status, as RunPlayerHere gives it.
inline int RunBuiltPlayerHere(VorlaAppController& controller, int64_t frameCount, const std::string& captures = std::string(), int every = 0)
{
    HereOptions options;
    options.frames = captures;
    options.every = every;
    options.frame = &CountingController::Frame;
    return RunPlayerHere("", shellprocesstest::BuiltBundle(), controller, frameCount, options);
}

// The capture "frame-NNNNN.png" of that frame in the folder.
inline std::string Capture(const std::string& frames, int frame)
{
    char file[32];
    std::snprintf(file, sizeof(file), "/frame-%05d.png", frame);
    return frames + file;
}

// Runs Tests/Classes/<script> on the capture with the arguments; what it
// printed.
inline std::string RunReference(const char* script, const std::string& png, const std::string& arguments, int* status)
{
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/" + script + "' '" + png + "'" +
                          (arguments.empty() ? std::string() : " " + arguments) + " 2>&1",
                      status);
}

// The first loaded object of the class with that name; null for none.
template<class T>
T* ObjectNamed(const char* name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<T>(), all);
    for (Object* object : all)
        if (object->GetName() != nullptr && std::strcmp(object->GetName(), name) == 0)
            return static_cast<T*>(object);
    return nullptr;
}

inline GameObject* Named(const char* name)
{
    return ObjectNamed<GameObject>(name);
}

// The canvas renderer of the game object with that name; null for none.
inline UI::CanvasRenderer* RendererOf(const char* name)
{
    GameObject* go = Named(name);
    return go != nullptr ? go->QueryComponent<UI::CanvasRenderer>() : nullptr;
}

// A new game object of that name with a rect transform, under the parent
// (its local pose kept), and a script component of the class on it, added
// as scripts add one; the component, null when it was not added.
inline VorlaEngineScripts::ComponentScript* AddScriptUnder(GameObject& parent, const char* name, DravikClass* klass)
{
    GameObject& object = CreateGameObject(name, "RectTransform", nullptr);
    object.QueryComponent<Transform>()->SetParent(parent.QueryComponent<Transform>(), Transform::kSetParentKeepLocalPose);
    return VorlaEngineScripts::AddComponent(reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Scripting::ScriptingWrapperFor(&object)),
                                            dravik_class_get_type_object(klass));
}

// A new mesh of one triangle list over the vertices; their colours and uv
// (two floats a vertex) where given.
inline Mesh* NewMesh(const Vector3f* positions, int vertexCount, const uint32_t* indices, uint32_t indexCount, const ColorRGBA32* colours = nullptr,
                     const float* uv = nullptr)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->Reset();
    mesh->SetVertices(positions, vertexCount);
    if (colours != nullptr)
        mesh->SetColors(colours, vertexCount);
    if (uv != nullptr)
        mesh->SetUv(0, uv, 2, vertexCount);
    mesh->SetSubMeshCount(1, false);
    mesh->SetIndices(indices, indexCount, 0, kPrimitiveTriangles);
    return mesh;
}

// The renderer draws the mesh with the one material, over the texture in
// the colour where they are given.
inline void GiveMesh(UI::CanvasRenderer& renderer, Mesh* mesh, Material* material)
{
    renderer.SetMesh(mesh);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
}
inline void GiveMesh(UI::CanvasRenderer& renderer, Mesh* mesh, Material* material, Texture* texture, const ColorRGBAf& colour)
{
    GiveMesh(renderer, mesh, material);
    renderer.SetTexture(texture);
    renderer.SetColor(colour);
}

// A 50 by 50 quad from the renderer's origin in the default UI material:
// something for its canvas to schedule.
inline void GiveQuad(UI::CanvasRenderer& renderer)
{
    const Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, 50, 0), Vector3f(50, 50, 0), Vector3f(50, 0, 0)};
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    GiveMesh(renderer, NewMesh(corners, 4, indices, 6), UI::GetDefaultUIMaterial());
}
} // namespace playerscene
