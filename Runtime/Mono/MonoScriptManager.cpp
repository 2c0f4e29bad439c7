/*
 * Finds script assets by walking the whole set, by name or by class, and adds new ones to it. The
 * set is sorted by instance ID, so when several entries match, the lowest ID wins.
 */
#include "Runtime/Mono/MonoScriptManager.h"

#include "Runtime/Mono/MonoScript.h"

#include <cstring>

MonoScript* MonoScriptManager::FindRuntimeScript(const char* name) const
{
    // The last dot splits the name: "A.B.C" gives namespace "A.B" and class "C", while "C" alone
    // matches in whichever namespace comes first.
    const char* dot = std::strrchr(name, '.');
    const char* className = dot != nullptr ? dot + 1 : name;
    const core::string nameSpace = dot != nullptr ? core::string(name, (size_t)(dot - name), kMemTempAlloc) : core::string(kMemTempAlloc);
    for (const PPtr<MonoScript>& entry : m_RuntimeScripts)
    {
        MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(entry.GetInstanceID()));
        if (script == nullptr || script->GetScriptClassName() != className)
            continue;
        if (dot == nullptr || script->GetNameSpace() == nameSpace)
            return script;
    }
    return nullptr;
}

MonoScript* MonoScriptManager::FindRuntimeScript(ScriptingClassPtr klass) const
{
    for (const PPtr<MonoScript>& entry : m_RuntimeScripts)
    {
        MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(entry.GetInstanceID()));
        if (script != nullptr && script->GetClass() == klass)
            return script;
    }
    return nullptr;
}

void MonoScriptManager::RegisterRuntimeScript(MonoScript& script)
{
    // Adding an instance ID that is already present leaves the set unchanged.
    m_RuntimeScripts.insert(PPtr<MonoScript>(&script));
}
