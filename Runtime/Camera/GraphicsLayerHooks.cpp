// Installs the camera layer's side of the seams below it at start-up: the
// player registers the camera, light, light-probes, graphics-settings,
// render-settings, lightmap-settings, flare layer and flare classes, its
// frame renders the cameras and runs the rendering steps of the player loop,
// its graphics start-up asks the graphics settings, and the screen manager
// reports window size changes to the cameras; the materials and textures ask
// the cameras about themselves and make the settings' materials; script
// components put their image filters on their game object's camera.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/LightProbeProxyVolume.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxGenerator.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerGraphicsHooks.h"
#include "Runtime/Mono/ImageFilterHooks.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// Declared ahead because s_GraphicsHooksRegistration takes its address before the definition
// further down.
void InstallGraphicsLayerHooks(void*);
void InstallCameraQueryAnswers();

namespace
{
// The registration function installed before this layer's, or null. RegisterCameraClasses calls it
// first, so those classes are still registered.
void (*s_RegisterOtherGraphicsClasses)() = nullptr;

void RegisterCameraClasses()
{
    if (s_RegisterOtherGraphicsClasses != nullptr)
        s_RegisterOtherGraphicsClasses();
    RegisterClass_GraphicsSettings();
    RegisterClass_Camera();
    RegisterClass_RenderSettings();
    RegisterClass_LightmapSettings();
    RegisterClass_FlareLayer();
    RegisterClass_Flare();
    RegisterClass_Light();
    RegisterClass_ReflectionProbe();
    RegisterClass_LightProbeProxyVolume();
    RegisterClass_Projector();
    RegisterClass_LightProbes();
}

// Makes a plain function out of a RenderManager method, since the hook tables hold function
// pointers that cannot carry an object. The method is a template argument, so each one gets its
// own function. The manager is looked up at call time, and without one the call does nothing.
template<void (RenderManager::*Step)()>
void OnRenderManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        (manager->*Step)();
}

// The step installed before this layer's (the renderers' frame counter), then the cameras' previous matrices.
void (*s_OtherAdvanceMotionVectorFrame)() = nullptr;

// Both steps are chained in one function because the hook table holds a single pointer for them.
void AdvanceMotionVectorFrame()
{
    if (s_OtherAdvanceMotionVectorFrame != nullptr)
        s_OtherAdvanceMotionVectorFrame();
    OnRenderManager<&RenderManager::UpdatePreviousFrameMatrices>();
}

// Without a manager there are no cameras to ask, and the answer is false.
bool CamerasUseMotionVectors()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr && manager->AreCamerasUsingMotionVectors();
}

// Separate from OnRenderManager, which fits only methods without arguments.
void RenderDisplayCameras(int display)
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras(display, nullptr);
}

bool GraphicsSettingsExist()
{
    return GetGraphicsSettingsPtr() != nullptr;
}

void WarmupPreloadedShaders()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->WarmupPreloadedShaders();
}

// A hidden material on the shader, made once per slot (again when the shader changed).
void CreateMaterialIfNeeded(Material** slot, Shader& shader)
{
    // Shaders are compared by address, so a slot keeps its material across repeated calls while
    // the shader is the same object.
    if (*slot != nullptr && (*slot)->GetShader() == &shader)
        return;
    *slot = Material::CreateMaterial(shader, Object::kHideAndDontSave);
}

void InitShaderDefines()
{
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
        settings->InitShaderDefines();
}

void AddImageFilterToCamera(GameObject& gameObject, Vorla::Component& component, ImageFilter::RenderFunc renderFunc,
                            bool transformsToLDR, int stage)
{
    // A game object without a Camera is left alone, and the filter is not recorded anywhere.
    if (Camera* camera = gameObject.QueryComponent<Camera>())
        camera->AddImageFilter(ImageFilter{&component, renderFunc, uint8_t(transformsToLDR ? 1 : 0), stage});
}

void RemoveImageFilterFromCamera(GameObject& gameObject, Vorla::Component& component, ImageFilter::RenderFunc renderFunc)
{
    if (Camera* camera = gameObject.QueryComponent<Camera>())
        camera->RemoveImageFilter(ImageFilter{&component, renderFunc, 0, 1});
}

// After the order-0 installers, whose class registration it extends.
RegisterRuntimeInitializeAndCleanup s_GraphicsHooksRegistration(&InstallGraphicsLayerHooks, nullptr, 1);
} // namespace

// The hook tables are mostly fetched, altered and stored back as a whole, so entries not named
// here keep what other installers put there. The function can run more than once.
void InstallGraphicsLayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // Without this test a second run would save RegisterCameraClasses as its own predecessor, and
    // class registration would then call itself without end. On a repeat the pointer saved earlier
    // is kept.
    if (startup.registerGraphicsClasses != &RegisterCameraClasses)
        s_RegisterOtherGraphicsClasses = startup.registerGraphicsClasses;
    startup.registerGraphicsClasses = &RegisterCameraClasses;
    SetPlayerStartupHooks(startup);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.camerasUseMotionVectors = &CamerasUseMotionVectors;
    // The same guard against self-reference, for the motion-vector step.
    if (engine.advanceMotionVectorFrame != &AdvanceMotionVectorFrame)
        s_OtherAdvanceMotionVectorFrame = engine.advanceMotionVectorFrame;
    engine.advanceMotionVectorFrame = &AdvanceMotionVectorFrame;
    engine.updateAllRenderers = &OnRenderManager<&RenderManager::UpdateAllRenderers>;
    engine.batchModeUpdate = &OnRenderManager<&RenderManager::BatchModeUpdate>;
    engine.renderOffscreenCameras = &OnRenderManager<&RenderManager::RenderOffscreenCameras>;
    engine.renderDisplayCameras = &RenderDisplayCameras;
    SetPlayerEngineHooks(engine);

    PlayerGraphicsHooks graphics = GetPlayerGraphicsHooks();
    graphics.graphicsSettingsExist = &GraphicsSettingsExist;
    graphics.warmupPreloadedShaders = &WarmupPreloadedShaders;
    graphics.initShaderDefines = &InitShaderDefines;
    graphics.releaseSkyboxVertexBuffers = &SkyboxGenerator::ReleaseSkyboxVertexBuffers;
    SetPlayerGraphicsHooks(graphics);

    ScreenManagerPlatformHooks screen = GetScreenManagerPlatformHooks();
    screen.onWindowSizeHasChanged = &OnRenderManager<&RenderManager::OnWindowSizeHasChanged>;
    SetScreenManagerPlatformHooks(screen);

    CameraRenderHooks render = GetCameraRenderHooks();
    // Unlike the tables above, the entries here are filled just where they are null, so an
    // installer that ran earlier keeps its own version.
    if (render.createMaterialIfNeeded == nullptr)
        render.createMaterialIfNeeded = &CreateMaterialIfNeeded;
    if (render.resolveRenderTexture == nullptr)
        render.resolveRenderTexture = [](int32_t instanceID) -> RenderTexture* {
            // The id may match no object or one of another type. The type test has to come before
            // the static_cast, which checks nothing itself; such an id yields null.
            Object* object = InstanceIDToObject(instanceID);
            return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
        };
    if (render.warmupShaderVariantCollection == nullptr)
        render.warmupShaderVariantCollection = [](int32_t instanceID) {
            // An id that does not name a shader variant collection is ignored.
            Object* object = InstanceIDToObject(instanceID);
            if (object != nullptr && object->Is<ShaderVariantCollection>())
                static_cast<ShaderVariantCollection*>(object)->WarmupShaders();
        };
    // Stored before InstallCameraQueryAnswers runs, so this local copy cannot overwrite a change
    // that call might make to the table.
    SetCameraRenderHooks(render);
    InstallCameraQueryAnswers();

    // This table is set outright, not merged with an earlier one. The lambda converts to an Object
    // pointer here because the conversion needs the full definition of RenderTexture.
    SetImageFilterHooks(ImageFilterHooks{&AddImageFilterToCamera, &RemoveImageFilterFromCamera,
                                         [](RenderTexture* texture) -> Object* { return texture; }});
}
