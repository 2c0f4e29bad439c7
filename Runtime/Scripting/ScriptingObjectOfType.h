#pragma once
// How an internal call sees an engine-object argument: the script reference,
// turned into the native object on demand. A required reference that is null
// or whose engine object is gone raises System.NullReferenceException with an
// empty message; the script signature guarantees the class.

#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

template<class T>
class ScriptingObjectOfType
{
public:
    ScriptingObjectOfType(ScriptingObjectPtr object) : m_Object(object) {}

    T* GetReference() const
    {
        Object* native = Scripting::GetCachedPtrFromScriptingWrapper(m_Object);
        if (native == nullptr)
            Scripting::RaiseNullExceptionObject(m_Object);
        return static_cast<T*>(native);
    }
    T* operator->() const { return GetReference(); }
    // Optional parameters: null for a null or destroyed object, no exception.
    T* GetPtr() const { return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(m_Object)); }
    ScriptingObjectPtr GetScriptingObject() const { return m_Object; }
    bool IsNull() const { return m_Object == nullptr; }

private:
    ScriptingObjectPtr m_Object;
};

namespace Marshalling
{
// The exception RaiseNullExceptionObject raises, not raised.
ScriptingExceptionPtr CreateNullExceptionForVorlaEngineObject(ScriptingObjectPtr object);
}
