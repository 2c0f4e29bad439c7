#include "Scripts/UI/UIScriptClasses.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

namespace UIScripts
{
const char* const kUIAssembly = "VorlaEngine.UI.dll";
const char* const kUINamespace = "VorlaEngine.UI";

DravikClass* UIClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kUIAssembly), kUINamespace, name);
}

DravikClass* UIClassIn(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kUIAssembly), nameSpace, name);
}

DravikMethod* UIMethod(const char* className, const char* method, int parameters)
{
    return dravik_class_get_method_from_name(UIClass(className), method, parameters);
}

DravikObject* CallVirtual(DravikMethod* method, DravikObject* target, void** arguments)
{
    return dravik_runtime_invoke_virtual(method, target, arguments, nullptr);
}

DravikObject* CallVirtualCatching(DravikMethod* method, DravikObject* target, void** arguments, DravikObject*& result)
{
    DravikObject* exception = nullptr;
    result = dravik_runtime_invoke_virtual(method, target, arguments, &exception);
    return exception;
}

bool UnboxBool(DravikObject* boxed)
{
    return boxed != nullptr && *static_cast<bool*>(dravik_object_unbox(boxed));
}
} // namespace UIScripts

void RegisterUIScriptClasses()
{
    static const bool registered = [] {
        using namespace UIScripts;
        DravikImage* image = dravik_image_register(kUIAssembly);
        const std::span<const DravikClassDefinition> groups[] = {
            GetStencilMaterialScriptClasses(), GetMaskableGraphicScriptClasses(), GetMaskScriptClasses(), GetRectMask2DScriptClasses(),
            GetMeshEffectScriptClasses(), GetShadowScriptClasses(), GetPositionAsUV1ScriptClasses(),
            GetUIBehaviourScriptClasses(), GetIndexedSetScriptClasses(), GetPoolScriptClasses(), GetPropertySetterScriptClasses(),
            GetTweenScriptClasses(),       GetClippingScriptClasses(),   GetCanvasUpdateScriptClasses(), GetLayoutElementScriptClasses(),
            GetLayoutRebuilderScriptClasses(), GetLayoutUtilityScriptClasses(), GetVertexHelperScriptClasses(), GetGraphicScriptClasses(),
            GetLayoutGroupScriptClasses(), GetGridLayoutGroupScriptClasses(),
            GetSizeFitterScriptClasses(), GetCanvasScalerScriptClasses(),
            GetReflectionMethodsCacheScriptClasses(), GetColorBlockScriptClasses(), GetSpriteStateScriptClasses(), GetNavigationScriptClasses(),
            GetAnimationTriggersScriptClasses(), GetSelectableScriptClasses(), GetButtonScriptClasses(), GetToggleScriptClasses(),
            GetGraphicRaycasterScriptClasses(), GetPhysicsRaycasterScriptClasses(), GetPhysics2DRaycasterScriptClasses(),
            GetScrollbarScriptClasses(), GetSliderScriptClasses(), GetScrollRectScriptClasses(), GetDropdownScriptClasses(),
            GetEventDataScriptClasses(), GetExecuteEventsScriptClasses(), GetRaycasterScriptClasses(), GetEventSystemScriptClasses(),
            GetImageScriptClasses(), GetRawImageScriptClasses(),
            GetFontDataScriptClasses(), GetTextScriptClasses(), GetFontUpdateTrackerScriptClasses(),
            GetBaseInputScriptClasses(), GetBaseInputModuleScriptClasses(), GetPointerInputModuleScriptClasses(), GetInputModuleScriptClasses(),
            GetEventTriggerScriptClasses(), GetInputFieldScriptClasses(), GetDefaultControlsScriptClasses(),
        };
        bool ok = true;
        for (std::span<const DravikClassDefinition> group : groups)
            ok = dravik_image_add_classes(image, group) && ok;
        return ok;
    }();
    (void)registered;
}
