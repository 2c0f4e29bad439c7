#pragma once
// The UI framework's script classes (namespace VorlaEngine.UI), registered as
// one image, "VorlaEngine.UI.dll", above the engine's script classes. Each
// group keeps its class table beside its code and lists it here. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"

#include <span>

namespace UIScripts
{
extern const char* const kUIAssembly;
extern const char* const kUINamespace;

// A class of the UI image by simple name ("IndexedSet`1", "CanvasUpdateRegistry").
DravikClass* UIClass(const char* name);
// A class of the UI image in another namespace of it.
DravikClass* UIClassIn(const char* nameSpace, const char* name);
// The method of the class (or an interface) by name and parameter count.
DravikMethod* UIMethod(const char* className, const char* method, int parameters);

// Calls the override the target's class uses; a managed exception keeps
// unwinding into the managed caller.
DravikObject* CallVirtual(DravikMethod* method, DravikObject* target, void** arguments = nullptr);
// The same, with the exception caught and returned (null when none).
DravikObject* CallVirtualCatching(DravikMethod* method, DravikObject* target, void** arguments, DravikObject*& result);
bool UnboxBool(DravikObject* boxed);

std::span<const DravikClassDefinition> GetStencilMaterialScriptClasses();
std::span<const DravikClassDefinition> GetMaskableGraphicScriptClasses();
std::span<const DravikClassDefinition> GetMaskScriptClasses();
std::span<const DravikClassDefinition> GetRectMask2DScriptClasses();
std::span<const DravikClassDefinition> GetMeshEffectScriptClasses();
std::span<const DravikClassDefinition> GetShadowScriptClasses();
std::span<const DravikClassDefinition> GetPositionAsUV1ScriptClasses();

std::span<const DravikClassDefinition> GetUIBehaviourScriptClasses();
std::span<const DravikClassDefinition> GetIndexedSetScriptClasses();
std::span<const DravikClassDefinition> GetPoolScriptClasses();
std::span<const DravikClassDefinition> GetPropertySetterScriptClasses();
std::span<const DravikClassDefinition> GetTweenScriptClasses();
std::span<const DravikClassDefinition> GetClippingScriptClasses();
std::span<const DravikClassDefinition> GetCanvasUpdateScriptClasses();
std::span<const DravikClassDefinition> GetLayoutElementScriptClasses();
std::span<const DravikClassDefinition> GetLayoutRebuilderScriptClasses();
std::span<const DravikClassDefinition> GetLayoutUtilityScriptClasses();
std::span<const DravikClassDefinition> GetVertexHelperScriptClasses();
std::span<const DravikClassDefinition> GetGraphicScriptClasses();
std::span<const DravikClassDefinition> GetLayoutGroupScriptClasses();
std::span<const DravikClassDefinition> GetGridLayoutGroupScriptClasses();
std::span<const DravikClassDefinition> GetSizeFitterScriptClasses();
std::span<const DravikClassDefinition> GetCanvasScalerScriptClasses();
std::span<const DravikClassDefinition> GetReflectionMethodsCacheScriptClasses();
std::span<const DravikClassDefinition> GetColorBlockScriptClasses();
std::span<const DravikClassDefinition> GetSpriteStateScriptClasses();
std::span<const DravikClassDefinition> GetNavigationScriptClasses();
std::span<const DravikClassDefinition> GetAnimationTriggersScriptClasses();
std::span<const DravikClassDefinition> GetSelectableScriptClasses();
std::span<const DravikClassDefinition> GetButtonScriptClasses();
std::span<const DravikClassDefinition> GetToggleScriptClasses();
std::span<const DravikClassDefinition> GetGraphicRaycasterScriptClasses();
std::span<const DravikClassDefinition> GetPhysicsRaycasterScriptClasses();
std::span<const DravikClassDefinition> GetPhysics2DRaycasterScriptClasses();
std::span<const DravikClassDefinition> GetScrollbarScriptClasses();
std::span<const DravikClassDefinition> GetSliderScriptClasses();
std::span<const DravikClassDefinition> GetDefaultControlsScriptClasses();
std::span<const DravikClassDefinition> GetScrollRectScriptClasses();
std::span<const DravikClassDefinition> GetDropdownScriptClasses();
std::span<const DravikClassDefinition> GetEventDataScriptClasses();
std::span<const DravikClassDefinition> GetExecuteEventsScriptClasses();
std::span<const DravikClassDefinition> GetRaycasterScriptClasses();
std::span<const DravikClassDefinition> GetEventSystemScriptClasses();
std::span<const DravikClassDefinition> GetImageScriptClasses();
std::span<const DravikClassDefinition> GetRawImageScriptClasses();
std::span<const DravikClassDefinition> GetFontDataScriptClasses();
std::span<const DravikClassDefinition> GetTextScriptClasses();
std::span<const DravikClassDefinition> GetFontUpdateTrackerScriptClasses();
std::span<const DravikClassDefinition> GetBaseInputScriptClasses();
std::span<const DravikClassDefinition> GetBaseInputModuleScriptClasses();
std::span<const DravikClassDefinition> GetPointerInputModuleScriptClasses();
std::span<const DravikClassDefinition> GetInputModuleScriptClasses();
std::span<const DravikClassDefinition> GetEventTriggerScriptClasses();
std::span<const DravikClassDefinition> GetInputFieldScriptClasses();
} // namespace UIScripts

// Registers the image once; the engine's script classes must be registered.
void RegisterUIScriptClasses();
