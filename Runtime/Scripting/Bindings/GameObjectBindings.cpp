/*
 * Implements the native side of the script calls on game objects, components and behaviours and
 * enters them into the runtime through one table. A call turns the script object it receives into
 * the native object, reads or changes that, and hands objects back as script wrappers. Ordinary
 * component queries go through QueryComponents, which packs its flags into one argument record;
 * the fast-path calls use a separate search and answer through a slot the caller owns. Apart from
 * the constant table no state is kept here, so whatever a call changes lives in engine objects or
 * in the script objects it was given.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/GetComponent.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformPath.h"

namespace
{
// The hot path takes the object's cached wrapper and makes one only when none is alive.
ScriptingObjectPtr CachedWrapperFor(Object* object)
{
    // Tested first because the cache lookup below dereferences the pointer.
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr cached = Scripting::GetCachedScriptingObject(*object);
    return cached != nullptr ? cached : Scripting::ScriptingWrapperFor(object);
}

// The fast-path calls write their result into the caller's slot just before `slotEnd`.
void WriteResultSlot(void* slotEnd, ScriptingObjectPtr value)
{
    // slotEnd points one element past the result, so index -1 steps back by one
    // ScriptingObjectPtr: if that type takes 8 bytes, an end of 0x1008 writes at 0x1000.
    reinterpret_cast<ScriptingObjectPtr*>(slotEnd)[-1] = value;
}
} // namespace

// The positional flags are easy to misread at the call sites: "false, true, true, 0, true" after
// the list means this object only, stop at the first match, include inactive, search downward,
// typed array. Callers that pass a null list use the return value.
ScriptingObjectPtr QueryComponents(GameObject& gameObject, ScriptingSystemTypeObjectPtr type, ScriptingObjectPtr resultList, bool recursive,
                                   bool firstOnly, bool includeInactive, int direction, bool typedArray)
{
    ScriptingGetComponentsArgs args;
    args.gameObject = &gameObject;
    args.type = type;
    args.resultList = resultList;
    args.recursive = recursive;
    args.firstOnly = firstOnly;
    args.includeInactive = includeInactive;
    args.direction = direction;
    args.typedArray = typedArray;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

namespace
{
// ---- GameObject ----

void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectPtr self, ICallString name)
{
    // Declared outside the branch so that the characters behind c_str() stay valid until the
    // creation below has finished.
    core::string text(kMemTempAlloc);
    if (!name.IsNull())
        text = name.ToUTF8();
    // A null name is passed on as null rather than as an empty string, so the creation code can
    // still tell the two apart.
    GameObject& gameObject = MonoCreateGameObject(name.IsNull() ? nullptr : text.c_str());
    // The script object already exists when this call runs, so no new wrapper is made; self is
    // tied to the fresh native object instead.
    Scripting::ConnectScriptingWrapperToObject(self, &gameObject);
}

ScriptingObjectPtr GameObject_CUSTOM_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr componentType)
{
    return MonoAddComponentWithType(*ScriptingObjectOfType<GameObject>(self).GetReference(), componentType);
}

// Looks at this one object and stops at the first match. Inactive is included, so being
// deactivated does not hide a component from this call.
ScriptingObjectPtr GameObject_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr type)
{
    return QueryComponents(*ScriptingObjectOfType<GameObject>(self).GetReference(), type, nullptr, false, true, true, 0, true);
}

// Differs from GetComponent in walking down the hierarchy and in leaving the choice about inactive
// objects to the script.
ScriptingObjectPtr GameObject_CUSTOM_GetComponentInChildren(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr type, bool includeInactive)
{
    return QueryComponents(*ScriptingObjectOfType<GameObject>(self).GetReference(), type, nullptr, true, true, includeInactive, 0, true);
}

// Direction 1 walks upward. Inactive objects are left out, and unlike in the child search the
// script has no flag to change that.
ScriptingObjectPtr GameObject_CUSTOM_GetComponentInParent(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr type)
{
    return QueryComponents(*ScriptingObjectOfType<GameObject>(self).GetReference(), type, nullptr, true, true, false, 1, true);
}

// firstOnly is false, so the search does not stop at the first match. reverse selects the
// direction: true becomes 1, the upward walk that GetComponentInParent also uses, and false
// becomes 0.
ScriptingObjectPtr GameObject_CUSTOM_GetComponentsInternal(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr type,
                                                           bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive,
                                                           bool reverse, ScriptingObjectPtr resultList)
{
    return QueryComponents(*ScriptingObjectOfType<GameObject>(self).GetReference(), type, resultList, recursive, false, includeInactive,
                           reverse ? 1 : 0, useSearchTypeAsArrayReturnType);
}

void GameObject_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr type, void* oneFurtherThanResultValue)
{
    // GetPtr rather than GetReference, so that a missing native object is seen here and the result
    // slot can be written before the exception.
    GameObject* gameObject = ScriptingObjectOfType<GameObject>(self).GetPtr();
    if (gameObject == nullptr)
    {
        // The slot is cleared before the raise, because otherwise the caller's slot would keep its
        // previous content. The dereference further down relies on the raise not returning.
        WriteResultSlot(oneFurtherThanResultValue, nullptr);
        Scripting::RaiseNullExceptionObject(self);
    }
    WriteResultSlot(oneFurtherThanResultValue, ScriptingGetComponentsOfTypeFromGameObjectFastPath(*gameObject, type));
}

ScriptingObjectPtr GameObject_Get_Custom_PropTransform(ScriptingObjectPtr self)
{
    GameObject& gameObject = *ScriptingObjectOfType<GameObject>(self).GetReference();
    // The component at index 0 is taken to be the transform without a type check, so code that
    // orders a game object's components has to keep it first.
    return CachedWrapperFor(gameObject.GetComponentPtrAtIndex(0));
}

int32_t GameObject_Get_Custom_PropLayer(ScriptingObjectPtr self)
{
    return (int32_t)ScriptingObjectOfType<GameObject>(self)->GetLayer();
}

void GameObject_Set_Custom_PropLayer(ScriptingObjectPtr self, int32_t layer)
{
    // The cast keeps the bit pattern: -1 reaches SetLayer as 4294967295, so handling of the range
    // rests with SetLayer.
    ScriptingObjectOfType<GameObject>(self)->SetLayer((uint32_t)layer);
}

void GameObject_CUSTOM_SetActive(ScriptingObjectPtr self, bool value)
{
    ScriptingObjectOfType<GameObject>(self)->SetSelfActive(value);
}

bool GameObject_Get_Custom_PropActiveSelf(ScriptingObjectPtr self)
{
    // Counterpart of SetActive: both work on the object's own flag, while activeInHierarchy asks
    // IsActive.
    return ScriptingObjectOfType<GameObject>(self)->IsSelfActive();
}

bool GameObject_Get_Custom_PropActiveInHierarchy(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<GameObject>(self)->IsActive();
}

// The options argument is accepted and ignored: a missing receiver is never reported.
void GameObject_CUSTOM_SendMessage(ScriptingObjectPtr self, ICallString methodName, ScriptingObjectPtr value, int32_t)
{
    GameObject& gameObject = *ScriptingObjectOfType<GameObject>(self).GetReference();
    // The UTF-8 temporary lives until the end of this statement, so the name is valid during the
    // send but must not be kept as a pointer beyond it.
    Scripting::SendScriptingMessage(gameObject, methodName.ToUTF8().c_str(), value);
}

ScriptingObjectPtr GameObject_CUSTOM_Find(ICallString name)
{
    // The name goes to a path search over transforms, and the game object owning the hit is
    // returned. No hit gives null, not an exception.
    Transform* transform = FindActiveTransformWithPath(name.ToUTF8().c_str());
    return transform != nullptr ? Scripting::ScriptingWrapperFor(transform->GetGameObjectPtr()) : nullptr;
}

// ---- Component ----

ScriptingObjectPtr Component_Get_Custom_PropTransform(ScriptingObjectPtr self)
{
    Vorla::Component& component = *ScriptingObjectOfType<Vorla::Component>(self).GetReference();
    GameObject* gameObject = component.GetGameObjectPtr();
    // A component may have no game object. The next statement dereferences the pointer, so this
    // relies on the raise leaving the function.
    if (gameObject == nullptr)
        Scripting::RaiseMonoException("The component is not attached to any game object!");
    return CachedWrapperFor(gameObject->GetComponentPtrAtIndex(0));
}

ScriptingObjectPtr Component_Get_Custom_PropGameObject(ScriptingObjectPtr self)
{
    // Unlike the transform getter, this has no test for a detached component; the pointer goes to
    // ScriptingWrapperFor as it is.
    return Scripting::ScriptingWrapperFor(ScriptingObjectOfType<Vorla::Component>(self)->GetGameObjectPtr());
}

void Component_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr type, void* oneFurtherThanResultValue)
{
    Vorla::Component* component = ScriptingObjectOfType<Vorla::Component>(self).GetPtr();
    // Two failures meet in one null here: no native component, or a component without a game
    // object. Both clear the slot and raise the same exception for self.
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        WriteResultSlot(oneFurtherThanResultValue, nullptr);
        Scripting::RaiseNullExceptionObject(self);
    }
    WriteResultSlot(oneFurtherThanResultValue, ScriptingGetComponentsOfTypeFromGameObjectFastPath(*gameObject, type));
}

void Component_CUSTOM_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingSystemTypeObjectPtr searchType, ScriptingObjectPtr resultList)
{
    Vorla::Component& component = *ScriptingObjectOfType<Vorla::Component>(self).GetReference();
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    // Matches reach the script through resultList alone; the return value is dropped. Only this
    // object is searched, inactive included, with no typed array.
    QueryComponents(*gameObject, searchType, resultList, false, false, true, 0, false);
}

// ---- Behaviour ----

bool Behaviour_Get_Custom_PropEnabled(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Behaviour>(self)->GetEnabled();
}

void Behaviour_Set_Custom_PropEnabled(ScriptingObjectPtr self, bool value)
{
    ScriptingObjectOfType<Behaviour>(self)->SetEnabled(value);
}

bool Behaviour_Get_Custom_PropIsActiveAndEnabled(ScriptingObjectPtr self)
{
    // Asks whether the behaviour is registered with its manager instead of combining the enabled
    // and active flags, so the answer follows registration and not the flags themselves.
    return ScriptingObjectOfType<Behaviour>(self)->IsAddedToManager();
}

// The runtime binds by name, so each string has to match the script-side declaration exactly.
// Address and type come from the same function, so a changed signature also changes the registered
// type.
const InternalCallEntry kGameObjectCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::Internal_CreateGameObject", GameObject_CUSTOM_Internal_CreateGameObject),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::Internal_AddComponentWithType", GameObject_CUSTOM_Internal_AddComponentWithType),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::GetComponent", GameObject_CUSTOM_GetComponent),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::GetComponentInChildren", GameObject_CUSTOM_GetComponentInChildren),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::GetComponentInParent", GameObject_CUSTOM_GetComponentInParent),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::GetComponentsInternal", GameObject_CUSTOM_GetComponentsInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::GetComponentFastPath", GameObject_CUSTOM_GetComponentFastPath),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::get_transform", GameObject_Get_Custom_PropTransform),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::get_layer", GameObject_Get_Custom_PropLayer),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::set_layer", GameObject_Set_Custom_PropLayer),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::SetActive", GameObject_CUSTOM_SetActive),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::get_activeSelf", GameObject_Get_Custom_PropActiveSelf),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::get_activeInHierarchy", GameObject_Get_Custom_PropActiveInHierarchy),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::SendMessage", GameObject_CUSTOM_SendMessage),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::Find", GameObject_CUSTOM_Find),
    VORLA_ICALL_ENTRY("VorlaEngine.Component::get_transform", Component_Get_Custom_PropTransform),
    VORLA_ICALL_ENTRY("VorlaEngine.Component::get_gameObject", Component_Get_Custom_PropGameObject),
    VORLA_ICALL_ENTRY("VorlaEngine.Component::GetComponentFastPath", Component_CUSTOM_GetComponentFastPath),
    VORLA_ICALL_ENTRY("VorlaEngine.Component::GetComponentsForListInternal", Component_CUSTOM_GetComponentsForListInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.Behaviour::get_enabled", Behaviour_Get_Custom_PropEnabled),
    VORLA_ICALL_ENTRY("VorlaEngine.Behaviour::set_enabled", Behaviour_Set_Custom_PropEnabled),
    VORLA_ICALL_ENTRY("VorlaEngine.Behaviour::get_isActiveAndEnabled", Behaviour_Get_Custom_PropIsActiveAndEnabled),
};
} // namespace

void RegisterGameObjectBindings()
{
    RegisterInternalCallTable(kGameObjectCalls);
}
