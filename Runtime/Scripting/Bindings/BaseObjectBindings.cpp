/*
 * Implements the engine calls behind the script classes Object and ScriptableObject: cloning,
 * destroying, naming, flags and creation. Each function turns the script object into its native
 * Object or an instance ID, or hands it straight to the Scripting helpers. GetPtr is used where a
 * null object is handled or passed on, GetReference or the arrow where the call needs a real
 * object. RegisterObjectBindings submits the name table that connects scripts to these functions.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
ScriptingObjectPtr Object_CUSTOM_Internal_CloneSingle(ScriptingObjectPtr data)
{
    Object& source = *ScriptingObjectOfType<Object>(data).GetReference();
    // Scripts receive the wrapper of the copy, not the native pointer.
    return Scripting::ScriptingWrapperFor(CloneObject(source));
}

int32_t Object_CUSTOM_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    // Asked of Object itself and not written as a number, so it follows any change in the class
    // layout.
    return (int32_t)Object::GetOffsetOfInstanceIdMember();
}

void Object_CUSTOM_Destroy(ScriptingObjectPtr object, float delay)
{
    // Passes the instance ID and not a pointer, so nothing handed over here can dangle if the
    // object disappears during the delay.
    Scripting::DestroyObjectFromScripting(Scripting::GetInstanceIDFor(object), delay);
}

void Object_CUSTOM_DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets)
{
    Scripting::DestroyObjectFromScriptingImmediate(ScriptingObjectOfType<Object>(object).GetPtr(), allowDestroyingAssets);
}

ScriptingStringPtr Object_Get_Custom_PropName(ScriptingObjectPtr self)
{
    return scripting_string_new(ScriptingObjectOfType<Object>(self)->GetName());
}

void Object_Set_Custom_PropName(ScriptingObjectPtr self, ICallString name)
{
    Object* object = ScriptingObjectOfType<Object>(self).GetReference();
    // The UTF-8 text is a temporary that lasts only until SetName returns.
    object->SetName(name.ToUTF8().c_str());
}

void Object_CUSTOM_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object* object = ScriptingObjectOfType<Object>(target).GetPtr();
    // A null target, or a call while no scene manager exists, is silently ignored. The pointer is
    // tested first because GetSceneManager returns a reference and cannot report absence.
    if (object != nullptr && GetSceneManagerPtr() != nullptr)
        GetSceneManager().DontDestroyOnLoad(*object);
}

void Object_Set_Custom_PropHideFlags(ScriptingObjectPtr self, int32_t flags)
{
    // The integer becomes the enum unchanged, so the flag values in script must equal the native
    // ones.
    ScriptingObjectOfType<Object>(self)->SetHideFlags(static_cast<Object::HideFlags>(flags));
}

// A scripted object names its script class; anything else its engine class.
ScriptingStringPtr Object_CUSTOM_ToString(ScriptingObjectPtr self)
{
    Object* object = ScriptingObjectOfType<Object>(self).GetPtr();
    // A null object fails this test and reaches VorlaObjectToString as null.
    if (object != nullptr && object->IsAScriptedObject())
    {
        ScriptingClassPtr klass = scripting_object_get_class(self);
        core::string text(object->GetName(), kMemTempAlloc);
        text += " (";
        // Global classes have an empty namespace, and the test avoids a stray dot. An object named
        // Door of class Gate in namespace Game gives "Door (Game.Gate)"; without a namespace it
        // gives "Door (Gate)".
        if (*scripting_class_get_namespace(klass) != '\0')
        {
            text += scripting_class_get_namespace(klass);
            text += ".";
        }
        text += scripting_class_get_name(klass);
        text += ")";
        return scripting_string_new(text.c_str(), text.size());
    }
    const core::string text = VorlaObjectToString(object);
    return scripting_string_new(text.c_str(), text.size());
}

void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    // Here the script object already exists and is passed in; CreateInstanceFromType starts from a
    // type and returns the object.
    Scripting::CreateEngineScriptableObject(self);
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstanceFromType(ScriptingSystemTypeObjectPtr type)
{
    return Scripting::CreateScriptableObjectWithType(type, true);
}

// A new binding needs its function above and an entry here; without the entry this table does not
// make it known to scripts.
const InternalCallEntry kObjectCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Object::Internal_CloneSingle", Object_CUSTOM_Internal_CloneSingle),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", Object_CUSTOM_GetOffsetOfInstanceIDInCPlusPlusObject),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::Destroy", Object_CUSTOM_Destroy),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::DestroyImmediate", Object_CUSTOM_DestroyImmediate),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::get_name", Object_Get_Custom_PropName),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::set_name", Object_Set_Custom_PropName),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::DontDestroyOnLoad", Object_CUSTOM_DontDestroyOnLoad),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::set_hideFlags", Object_Set_Custom_PropHideFlags),
    VORLA_ICALL_ENTRY("VorlaEngine.Object::ToString", Object_CUSTOM_ToString),
    VORLA_ICALL_ENTRY("VorlaEngine.ScriptableObject::Internal_CreateScriptableObject", ScriptableObject_CUSTOM_Internal_CreateScriptableObject),
    VORLA_ICALL_ENTRY("VorlaEngine.ScriptableObject::CreateInstanceFromType", ScriptableObject_CUSTOM_CreateInstanceFromType),
};
} // namespace

void RegisterObjectBindings()
{
    RegisterInternalCallTable(kObjectCalls);
}
