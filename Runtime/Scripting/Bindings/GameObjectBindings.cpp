#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// ---- GameObject ----

int32_t GameObject_Get_Custom_PropLayer(ScriptingObjectPtr self)
{
    return (int32_t)ScriptingObjectOfType<GameObject>(self)->GetLayer();
}

void GameObject_Set_Custom_PropLayer(ScriptingObjectPtr self, int32_t layer)
{
    ScriptingObjectOfType<GameObject>(self)->SetLayer((uint32_t)layer);
}

void GameObject_CUSTOM_SetActive(ScriptingObjectPtr self, bool value)
{
    ScriptingObjectOfType<GameObject>(self)->SetSelfActive(value);
}

bool GameObject_Get_Custom_PropActiveSelf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<GameObject>(self)->IsSelfActive();
}

bool GameObject_Get_Custom_PropActiveInHierarchy(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<GameObject>(self)->IsActive();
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
    return ScriptingObjectOfType<Behaviour>(self)->IsAddedToManager();
}

const InternalCallEntry kGameObjectCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::get_layer", GameObject_Get_Custom_PropLayer),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::set_layer", GameObject_Set_Custom_PropLayer),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::SetActive", GameObject_CUSTOM_SetActive),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::get_activeSelf", GameObject_Get_Custom_PropActiveSelf),
    VORLA_ICALL_ENTRY("VorlaEngine.GameObject::get_activeInHierarchy", GameObject_Get_Custom_PropActiveInHierarchy),
    VORLA_ICALL_ENTRY("VorlaEngine.Behaviour::get_enabled", Behaviour_Get_Custom_PropEnabled),
    VORLA_ICALL_ENTRY("VorlaEngine.Behaviour::set_enabled", Behaviour_Set_Custom_PropEnabled),
    VORLA_ICALL_ENTRY("VorlaEngine.Behaviour::get_isActiveAndEnabled", Behaviour_Get_Custom_PropIsActiveAndEnabled),
};
} // namespace

void RegisterGameObjectBindings()
{
    RegisterInternalCallTable(kGameObjectCalls);
}
