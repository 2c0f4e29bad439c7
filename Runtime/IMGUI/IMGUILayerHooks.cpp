// Installs the legacy GUI into the player at start-up: the GUI element and
// layer classes join the class registration, cameras draw their GUI layer,
// the layer's script hit test answers through it, and script fields of GUI
// styles get their field commands.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/Bindings/Graphics/GUILayerBindingHooks.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

void InstallIMGUILayerHooks(void*);
void InstallGUIStyleCommandFunctions();

namespace
{
void (*s_RegisterOtherClasses)() = nullptr;

void RegisterLegacyGUIClasses()
{
    if (s_RegisterOtherClasses != nullptr)
        s_RegisterOtherClasses();
    RegisterClass_GUIElement();
    RegisterClass_GUILayer();
}

void RenderCameraGUILayer(Camera& camera, ShaderPassContext& context)
{
    GameObject* gameObject = camera.GetGameObjectPtr();
    const GUILayer* layer = gameObject != nullptr ? gameObject->QueryComponent<GUILayer>() : nullptr;
    if (layer == nullptr || !layer->GetEnabled())
        return;
    GUILayer::RenderGUILayer(camera.GetCameraRect(true, true), camera.GetCullingMask(), context);
}

ScriptingObjectPtr HitTestLayer(Object& object, float x, float y)
{
    GUILayer* layer = dynamic_pptr_cast<GUILayer>(&object);
    if (layer == nullptr)
        return nullptr;
    GUIElement* element = layer->HitTest(Vector2f(x, y));
    return element != nullptr ? Scripting::ScriptingWrapperFor(element) : nullptr;
}

// After the order-0 installers, whose class registration it extends.
RegisterRuntimeInitializeAndCleanup s_IMGUIHooksRegistration(&InstallIMGUILayerHooks, nullptr, 1);
} // namespace

void InstallIMGUILayerHooks(void*)
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.registerMoreClasses != &RegisterLegacyGUIClasses)
        s_RegisterOtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterLegacyGUIClasses;
    SetPlayerStartupHooks(startup);

    CameraRenderHooks camera = GetCameraRenderHooks();
    camera.renderGUILayer = &RenderCameraGUILayer;
    SetCameraRenderHooks(camera);

    GUILayerBindingHooks binding = GetGUILayerBindingHooks();
    binding.hitTest = &HitTestLayer;
    SetGUILayerBindingHooks(binding);

    InstallGUIStyleCommandFunctions();
}
