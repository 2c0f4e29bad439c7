/*
 * Keeps the static list of enabled raycasters and describes the managed classes BaseRaycaster and
 * RaycasterManager to the runtime. Native callers go through Invoke, which finds the method on the
 * base class and dispatches it to the object's own override; managed callers enter through the
 * thunks in the method tables. OnEnable puts a raycaster in the list and OnDisable takes it out,
 * so an override of either has to call the base body for the list to stay right.
 */
#include "Scripts/UI/Events/BaseRaycaster.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Utilities/Word.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/Events/EventLists.h"
#include "Scripts/UI/Events/CachedMethod.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Native view of the class's static storage. Its size and the field's offset are given to the
// runtime in kClasses and kManagerFields, so a new static needs a row there too.
struct RaycasterManagerStatics
{
    DravikObject* s_Raycasters;   // List<BaseRaycaster>
};

DravikClass* RaycasterClass()
{
    static DravikClass* const klass = UIClass("BaseRaycaster");
    return klass;
}

// The class is looked up once, but the list is tested on each call and created on first use, so
// add, remove and get all work before any raycaster has registered.
RaycasterManagerStatics& ManagerStatics()
{
    static DravikClass* const klass = UIClass("RaycasterManager");
    auto& statics = *static_cast<RaycasterManagerStatics*>(dravik_class_get_static_data(klass));
    if (statics.s_Raycasters == nullptr)
        statics.s_Raycasters = dravik_list_new(RaycasterClass(), 0);
    return statics;
}

// Each name and parameter count gets its own cached lookup. The count must equal that of the
// managed signature, as 2 does for Raycast, or the lookup finds nothing and stays null.
template<MethodName Name, int Parameters>
DravikObject* Invoke(BaseRaycasterScript* self, void** arguments = nullptr)
{
    return CallVirtual(CachedMethod<&RaycasterClass, Name, Parameters>(), reinterpret_cast<DravikObject*>(self), arguments);
}

int32_t LowestPriority(BaseRaycasterScript*)
{
    return kLowestPriority;
}

int32_t NoPriority(BaseRaycasterScript*)
{
    return 0;
}

void Construct(BaseRaycasterScript*) {}

core::string NameOf(void* object)
{
    if (IsNullObject(object))
        return "null";
    return dravik_string_to_utf8(GetName(static_cast<ObjectScript*>(object))).c_str();
}

// The camera and both priorities come from virtual calls, so the text shows the overrides' values.
// A raycaster that overrides neither priority prints -2147483648 for both.
DravikString* ToString(BaseRaycasterScript* self)
{
    CameraScript* camera = BaseRaycasterEventCamera(self);
    const core::string text = Format("Name: %s\neventCamera: %s\nsortOrderPriority: %d\nrenderOrderPriority: %d",
                                     NameOf(GetGameObject(&self->base.base.base.base)).c_str(), NameOf(camera).c_str(),
                                     BaseRaycasterSortOrderPriority(self), BaseRaycasterRenderOrderPriority(self));
    return dravik_string_new(text.c_str());
}

DravikObject* GetRaycastersManaged()
{
    return RaycasterManagerGetRaycasters();
}

constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kVirtualAccessor = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig |
                                      kDravikMethodSpecialName;
// Without the NewSlot flag these methods take over the slots inherited from UIBehaviour instead of
// opening new ones.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;

const DravikMethodDefinition kRaycasterMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Raycast", "System.Void", "VorlaEngine.UI.PointerEventData,System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>", kAbstract,
     nullptr},
    {"get_eventCamera", "VorlaEngine.Camera", "", kAbstract | kDravikMethodSpecialName, nullptr},
    {"get_priority", "System.Int32", "", kVirtualAccessor, DravikInstanceThunkFor<&NoPriority>},
    {"get_sortOrderPriority", "System.Int32", "", kVirtualAccessor, DravikInstanceThunkFor<&LowestPriority>},
    {"get_renderOrderPriority", "System.Int32", "", kVirtualAccessor, DravikInstanceThunkFor<&LowestPriority>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ToString>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&BaseRaycasterOnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&BaseRaycasterOnDisable>},
};

const DravikFieldDefinition kManagerFields[] = {
    {"s_Raycasters", "System.Collections.Generic.List`1<VorlaEngine.UI.BaseRaycaster>", offsetof(RaycasterManagerStatics, s_Raycasters),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kManagerMethods[] = {
    {"AddRaycaster", "System.Void", "VorlaEngine.UI.BaseRaycaster", kStatic, DravikThunkFor<&RaycasterManagerAddRaycaster>},
    {"GetRaycasters", "System.Collections.Generic.List`1<VorlaEngine.UI.BaseRaycaster>", "", kStatic, DravikThunkFor<&GetRaycastersManaged>},
    {"RemoveRaycasters", "System.Void", "VorlaEngine.UI.BaseRaycaster", kStatic, DravikThunkFor<&RaycasterManagerRemoveRaycasters>},
};

// RaycasterManager is abstract and sealed, the metadata form of a C# static class. It has no
// instance fields, so its size is a bare object's, and the last value reserves the static storage.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "BaseRaycaster", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic | kDravikClassAbstract, sizeof(BaseRaycasterScript), {},
     kRaycasterMethods},
    {kUINamespace, "RaycasterManager", nullptr, kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), kManagerFields,
     kManagerMethods, {}, {}, nullptr, sizeof(RaycasterManagerStatics)},
};
} // namespace

void BaseRaycasterRaycast(BaseRaycasterScript* raycaster, PointerEventDataScript* eventData, DravikObject* resultAppendList)
{
    // The order follows the managed signature: event data first, then the list that receives the
    // hits.
    void* arguments[] = {eventData, resultAppendList};
    Invoke<"Raycast", 2>(raycaster, arguments);
}

CameraScript* BaseRaycasterEventCamera(BaseRaycasterScript* raycaster)
{
    return reinterpret_cast<CameraScript*>(Invoke<"get_eventCamera", 0>(raycaster));
}

int32_t BaseRaycasterSortOrderPriority(BaseRaycasterScript* raycaster)
{
    // The invoke returns the int boxed, so it is unboxed before being read.
    return *static_cast<int32_t*>(dravik_object_unbox(Invoke<"get_sortOrderPriority", 0>(raycaster)));
}

int32_t BaseRaycasterRenderOrderPriority(BaseRaycasterScript* raycaster)
{
    return *static_cast<int32_t*>(dravik_object_unbox(Invoke<"get_renderOrderPriority", 0>(raycaster)));
}

void BaseRaycasterOnEnable(BaseRaycasterScript* self)
{
    RaycasterManagerAddRaycaster(self);
}

void BaseRaycasterOnDisable(BaseRaycasterScript* self)
{
    RaycasterManagerRemoveRaycasters(self);
}

void RaycasterManagerAddRaycaster(BaseRaycasterScript* raycaster)
{
    DravikObject* list = ManagerStatics().s_Raycasters;
    // A second add changes nothing and keeps the first position. Enabling again after a disable
    // appends: with A, B listed, disabling and enabling A gives B, A, which changes the casting
    // order.
    if (ReferenceIndex(list, raycaster) < 0)
        dravik_list_add(list, raycaster);
}

void RaycasterManagerRemoveRaycasters(BaseRaycasterScript* raycaster)
{
    RemoveReference(ManagerStatics().s_Raycasters, raycaster);
}

DravikObject* RaycasterManagerGetRaycasters()
{
    return ManagerStatics().s_Raycasters;
}

std::span<const DravikClassDefinition> GetRaycasterScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
