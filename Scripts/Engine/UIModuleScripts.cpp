#include "Scripts/Engine/UIModuleScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include <atomic>
#include <cstddef>

namespace VorlaEngineScripts
{
namespace
{
constexpr const char* kUIModule = "VorlaEngine.UIModule.dll";

struct CanvasStatics
{
    DravikObject* willRenderCanvases;
};

CanvasStatics& Canvas()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", "Canvas");
    return *static_cast<CanvasStatics*>(dravik_class_get_static_data(klass));
}

DravikClass* WillRenderCanvasesClass()
{
    static DravikClass* const klass =
        dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", "Canvas/WillRenderCanvases");
    return klass;
}

// Without a lock: combine with what was read, publish only when nobody
// changed the field in between, else try again with what was found.
template<bool kAdd>
void ChangeWillRenderCanvases(DravikObject* handler)
{
    std::atomic_ref<DravikObject*> field(Canvas().willRenderCanvases);
    DravikObject* current = field.load();
    for (;;)
    {
        DravikObject* next = kAdd ? dravik_delegate_combine(current, handler) : dravik_delegate_remove(current, handler);
        if (next != nullptr && dravik_object_get_class(next) != WillRenderCanvasesClass())
            dravik_raise_exception(dravik_get_exception_invalid_cast());
        if (field.compare_exchange_weak(current, next))
            return;
    }
}

// Subscribers run in subscription order; an exception leaves the method.
void SendWillRenderCanvases()
{
    if (DravikObject* handlers = std::atomic_ref<DravikObject*>(Canvas().willRenderCanvases).load())
        dravik_delegate_invoke(handlers, nullptr, nullptr);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kEventAccessor = kPublicStatic | kDravikMethodSpecialName;
constexpr const char* kHandlerType = "VorlaEngine.Canvas/WillRenderCanvases";

const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

const DravikFieldDefinition kCanvasFields[] = {
    {"willRenderCanvases", kHandlerType, offsetof(CanvasStatics, willRenderCanvases),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kCanvasMethods[] = {
    {"add_willRenderCanvases", "System.Void", kHandlerType, kEventAccessor, DravikThunkFor<&ChangeWillRenderCanvases<true>>},
    {"remove_willRenderCanvases", "System.Void", kHandlerType, kEventAccessor,
     DravikThunkFor<&ChangeWillRenderCanvases<false>>},
    {"SendWillRenderCanvases", "System.Void", "", kPublicStatic, DravikThunkFor<&SendWillRenderCanvases>,
     kRequiredByNativeCode},
};

const DravikClassDefinition kUIModuleClasses[] = {
    {"VorlaEngine", "Canvas", "VorlaEngine.Behaviour", kDravikClassPublic | kDravikClassSealed, sizeof(BehaviourScript),
     kCanvasFields, kCanvasMethods, {}, {}, nullptr, sizeof(CanvasStatics)},
    {"VorlaEngine", "WillRenderCanvases", "System.MulticastDelegate", kDravikClassNestedPublic | kDravikClassSealed,
     sizeof(CorlibDelegate), {}, {}, {}, {}, "VorlaEngine.Canvas"},
};
} // namespace
} // namespace VorlaEngineScripts

void RegisterUIModuleScriptClasses()
{
    static const bool registered =
        dravik_image_add_classes(dravik_image_register(VorlaEngineScripts::kUIModule), VorlaEngineScripts::kUIModuleClasses);
    (void)registered;
}
