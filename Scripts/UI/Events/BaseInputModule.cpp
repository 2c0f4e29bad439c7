#include "Scripts/UI/Events/BaseInputModule.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/UI/Events/CachedMethod.h"
#include "Scripts/UI/Events/EventLists.h"
#include "Scripts/UI/Events/EventSystem.h"
#include "Scripts/UI/Events/ExecuteEvents.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

#include <cmath>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

DravikClass* ModuleClass()
{
    static DravikClass* const klass = UIClass("BaseInputModule");
    return klass;
}

template<MethodName Name, int Parameters>
DravikObject* Invoke(BaseInputModuleScript* module, void** arguments = nullptr)
{
    return CallVirtual(CachedMethod<&ModuleClass, Name, Parameters>(), reinterpret_cast<DravikObject*>(module), arguments);
}

// The modules' yes-or-no answers, asked every frame, come back unboxed.
template<MethodName Name, int Parameters>
bool InvokeBool(BaseInputModuleScript* module, void** arguments = nullptr)
{
    return dravik_runtime_invoke_virtual_result<bool>(CachedMethod<&ModuleClass, Name, Parameters>(), reinterpret_cast<DravikObject*>(module),
                                                      arguments);
}

GameObjectScript* GameObjectOf(BaseInputModuleScript* self)
{
    return GetGameObject(&self->base.base.base.base);
}

void OnEnable(BaseInputModuleScript* self)
{
    self->m_EventSystem = GetComponent<EventSystemScript>(GameObjectOf(self));
    if (!IsNullObject(self->m_EventSystem))
        EventSystemUpdateModules(self->m_EventSystem);
}

void OnDisable(BaseInputModuleScript* self)
{
    if (!IsNullObject(self->m_EventSystem))
        EventSystemUpdateModules(self->m_EventSystem);
}

EventSystemScript* GetEventSystem(BaseInputModuleScript* self)
{
    return self->m_EventSystem;
}

AxisEventDataScript* GetAxisEventDataBody(BaseInputModuleScript* self, float x, float y, float deadZone)
{
    if (self->m_AxisEventData == nullptr)
        self->m_AxisEventData = NewAxisEventData(self->m_EventSystem);
    EventDataReset(&self->m_AxisEventData->base.base);
    self->m_AxisEventData->moveVector = {x, y};
    self->m_AxisEventData->moveDir = DetermineMoveDirection(x, y, deadZone);
    return self->m_AxisEventData;
}

BaseEventDataScript* GetBaseEventDataBody(BaseInputModuleScript* self)
{
    if (self->m_BaseEventData == nullptr)
        self->m_BaseEventData = NewBaseEventData(self->m_EventSystem);
    EventDataReset(&self->m_BaseEventData->base);
    return self->m_BaseEventData;
}

bool NotOver(BaseInputModuleScript*, int32_t) { return false; }
void Nothing(BaseInputModuleScript*) {}
bool Supported(BaseInputModuleScript*) { return true; }

RaycastResultScript FindFirstRaycastManaged(DravikObject* candidates)
{
    return FindFirstRaycast(candidates);
}

int32_t MoveDirectionTwo(float x, float y)
{
    return DetermineMoveDirection(x, y);
}

int32_t MoveDirectionThree(float x, float y, float deadZone)
{
    return DetermineMoveDirection(x, y, deadZone);
}

void HandleManaged(BaseInputModuleScript* self, PointerEventDataScript* eventData, GameObjectScript* target)
{
    HandlePointerExitAndEnter(self, eventData, target);
}

bool Same(void* a, void* b)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(a), static_cast<ObjectScript*>(b));
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kProtectedVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kProtectedStatic = kDravikMethodFamily | kDravikMethodStatic;
constexpr const char* kResultList = "System.Collections.Generic.List`1<VorlaEngine.UI.RaycastResult>";
constexpr uint32_t kTransient = kDravikFieldPrivate | kDravikFieldNotSerialized;

const DravikFieldDefinition kFields[] = {
    {"m_RaycastResultCache", kResultList, offsetof(BaseInputModuleScript, m_RaycastResultCache), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_AxisEventData", "VorlaEngine.UI.AxisEventData", offsetof(BaseInputModuleScript, m_AxisEventData), kTransient},
    {"m_EventSystem", "VorlaEngine.UI.EventSystem", offsetof(BaseInputModuleScript, m_EventSystem), kTransient},
    {"m_BaseEventData", "VorlaEngine.UI.BaseEventData", offsetof(BaseInputModuleScript, m_BaseEventData), kTransient},
    {"m_DefaultInput", "VorlaEngine.UI.BaseInput", offsetof(BaseInputModuleScript, m_DefaultInput), kTransient},
};

const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructBaseInputModule>},
    {"Process", "System.Void", "", kVirtual | kDravikMethodAbstract, nullptr},
    {"GetAxisEventData", "VorlaEngine.UI.AxisEventData", "System.Single,System.Single,System.Single", kProtectedVirtual,
     DravikInstanceThunkFor<&GetAxisEventDataBody>},
    {"GetBaseEventData", "VorlaEngine.UI.BaseEventData", "", kProtectedVirtual, DravikInstanceThunkFor<&GetBaseEventDataBody>},
    {"IsPointerOverGameObject", "System.Boolean", "System.Int32", kVirtual, DravikInstanceThunkFor<&NotOver>},
    {"ShouldActivateModule", "System.Boolean", "", kVirtual, DravikInstanceThunkFor<&BaseInputModuleShouldActivate>},
    {"DeactivateModule", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"ActivateModule", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"UpdateModule", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"IsModuleSupported", "System.Boolean", "", kVirtual, DravikInstanceThunkFor<&Supported>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"get_input", "VorlaEngine.UI.BaseInput", "", kAccessor, DravikInstanceThunkFor<&ModuleInput>},
    {"get_eventSystem", "VorlaEngine.UI.EventSystem", "", kAccessor, DravikInstanceThunkFor<&GetEventSystem>},
    {"FindFirstRaycast", "VorlaEngine.UI.RaycastResult", kResultList, kProtectedStatic, DravikThunkFor<&FindFirstRaycastManaged>},
    {"DetermineMoveDirection", "VorlaEngine.UI.MoveDirection", "System.Single,System.Single", kProtectedStatic,
     DravikThunkFor<&MoveDirectionTwo>},
    {"DetermineMoveDirection", "VorlaEngine.UI.MoveDirection", "System.Single,System.Single,System.Single", kProtectedStatic,
     DravikThunkFor<&MoveDirectionThree>},
    {"FindCommonRoot", "VorlaEngine.GameObject", "VorlaEngine.GameObject,VorlaEngine.GameObject", kProtectedStatic,
     DravikThunkFor<&FindCommonRoot>},
    {"HandlePointerExitAndEnter", "System.Void", "VorlaEngine.UI.PointerEventData,VorlaEngine.GameObject", kDravikMethodFamily,
     DravikInstanceThunkFor<&HandleManaged>},
};

constexpr char kEventSystemName[] = "VorlaEngine.UI.EventSystem";
const DravikAttributeDefinition kAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kEventSystemName>},
};

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "BaseInputModule", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic | kDravikClassAbstract, sizeof(BaseInputModuleScript),
     kFields, kMethods, kAttributes},
};
} // namespace

void ConstructBaseInputModule(BaseInputModuleScript* self)
{
    self->m_RaycastResultCache = dravik_list_new(UIClass("RaycastResult"), 0);
}

BaseInputScript* ModuleInput(BaseInputModuleScript* self)
{
    // A source destroyed under the module counts as none and is found or added again.
    if (!IsNullObject(self->m_DefaultInput))
        return self->m_DefaultInput;
    self->m_DefaultInput = nullptr;
    DravikClass* inputClass = UIClass("BaseInput");
    DravikObject* inputs = ListPool<BaseInputScript>::Get();
    GetComponents<BaseInputScript>(GameObjectOf(self), inputs);
    for (int32_t i = 0; i < dravik_list_count(inputs); ++i)
    {
        DravikObject* candidate = ReferenceAt(inputs, i);
        if (!IsNullObject(candidate) && dravik_object_get_class(candidate) == inputClass)
        {
            self->m_DefaultInput = reinterpret_cast<BaseInputScript*>(candidate);
            break;
        }
    }
    ListPool<BaseInputScript>::Release(inputs);
    if (self->m_DefaultInput == nullptr)
        self->m_DefaultInput = AddComponent<BaseInputScript>(GameObjectOf(self));
    return self->m_DefaultInput;
}

RaycastResultScript FindFirstRaycast(DravikObject* candidates)
{
    for (int32_t i = 0; i < dravik_list_count(candidates); ++i)
    {
        const auto* result = static_cast<const RaycastResultScript*>(dravik_list_element_addr(candidates, i));
        if (!IsNullObject(result->m_GameObject))
            return *result;
    }
    return RaycastResultScript{};
}

int32_t DetermineMoveDirection(float x, float y, float deadZone)
{
    if (x * x + y * y < deadZone * deadZone)
        return kMoveNone;
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? kMoveRight : kMoveLeft;
    return y > 0.0f ? kMoveUp : kMoveDown;
}

GameObjectScript* FindCommonRoot(GameObjectScript* a, GameObjectScript* b)
{
    if (IsNullObject(a) || IsNullObject(b))
        return nullptr;
    for (TransformScript* t1 = GetTransform(a); t1 != nullptr; t1 = TransformGetParent(t1))
        for (TransformScript* t2 = GetTransform(b); t2 != nullptr; t2 = TransformGetParent(t2))
            if (Same(t1, t2))
                return GetGameObject(&t1->base);
    return nullptr;
}

void HandlePointerExitAndEnter(BaseInputModuleScript*, PointerEventDataScript* eventData, GameObjectScript* newEnterTarget)
{
    if (IsNullObject(newEnterTarget) || IsNullObject(eventData->pointerEnter))
    {
        DravikObject* hovered = eventData->hovered;
        for (int32_t i = 0; i < dravik_list_count(hovered); ++i)
            ExecuteEvent(reinterpret_cast<GameObjectScript*>(ReferenceAt(hovered, i)), &eventData->base, kEventPointerExit);
        dravik_list_clear(hovered);
        if (IsNullObject(newEnterTarget))
        {
            eventData->pointerEnter = nullptr;
            return;
        }
    }
    if (!IsNullObject(eventData->pointerEnter) && Same(eventData->pointerEnter, newEnterTarget))
        return;

    GameObjectScript* commonRoot = FindCommonRoot(eventData->pointerEnter, newEnterTarget);
    TransformScript* rootTransform = IsNullObject(commonRoot) ? nullptr : GetTransform(commonRoot);
    if (!IsNullObject(eventData->pointerEnter))
    {
        for (TransformScript* t = GetTransform(eventData->pointerEnter); t != nullptr; t = TransformGetParent(t))
        {
            if (rootTransform != nullptr && Same(t, rootTransform))
                break;
            GameObjectScript* left = GetGameObject(&t->base);
            ExecuteEvent(left, &eventData->base, kEventPointerExit);
            RemoveReference(eventData->hovered, left);
        }
    }

    eventData->pointerEnter = newEnterTarget;
    for (TransformScript* t = GetTransform(newEnterTarget); t != nullptr; t = TransformGetParent(t))
    {
        if (rootTransform != nullptr && Same(t, rootTransform))
            break;
        GameObjectScript* entered = GetGameObject(&t->base);
        ExecuteEvent(entered, &eventData->base, kEventPointerEnter);
        dravik_list_add(eventData->hovered, entered);
    }
}

void ModuleProcess(BaseInputModuleScript* module)
{
    Invoke<"Process", 0>(module);
}

AxisEventDataScript* ModuleGetAxisEventData(BaseInputModuleScript* module, float x, float y, float deadZone)
{
    void* arguments[] = {&x, &y, &deadZone};
    return reinterpret_cast<AxisEventDataScript*>(Invoke<"GetAxisEventData", 3>(module, arguments));
}

BaseEventDataScript* ModuleGetBaseEventData(BaseInputModuleScript* module)
{
    return reinterpret_cast<BaseEventDataScript*>(Invoke<"GetBaseEventData", 0>(module));
}

bool ModuleIsPointerOverGameObject(BaseInputModuleScript* module, int32_t pointerId)
{
    void* arguments[] = {&pointerId};
    return InvokeBool<"IsPointerOverGameObject", 1>(module, arguments);
}

bool ModuleShouldActivate(BaseInputModuleScript* module)
{
    return InvokeBool<"ShouldActivateModule", 0>(module);
}

void ModuleDeactivate(BaseInputModuleScript* module)
{
    Invoke<"DeactivateModule", 0>(module);
}

void ModuleActivate(BaseInputModuleScript* module)
{
    Invoke<"ActivateModule", 0>(module);
}

void ModuleUpdate(BaseInputModuleScript* module)
{
    Invoke<"UpdateModule", 0>(module);
}

bool ModuleIsSupported(BaseInputModuleScript* module)
{
    return InvokeBool<"IsModuleSupported", 0>(module);
}

DravikString* ModuleToString(BaseInputModuleScript* module)
{
    static DravikMethod* const method = dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "ToString", 0);
    return reinterpret_cast<DravikString*>(CallVirtual(method, reinterpret_cast<DravikObject*>(module)));
}

bool BaseInputModuleShouldActivate(BaseInputModuleScript* self)
{
    return UIBehaviourIsActive(&self->base);
}

std::span<const DravikClassDefinition> GetBaseInputModuleScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
