#pragma once
// The script assets known at run time, ordered by instance ID: the stored
// "m_Scripts" of the script manager plus the assets made from classes.
// Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <set>

class MonoScript;

struct PPtrByInstanceID
{
    bool operator()(const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

class MonoScriptManager
{
public:
    typedef std::set<PPtr<MonoScript>, PPtrByInstanceID> Scripts;

    // "Ns.Name" compares namespace and class name; a plain name the class
    // name only. Entries whose object is gone are skipped.
    MonoScript* FindRuntimeScript(const char* name) const;
    MonoScript* FindRuntimeScript(ScriptingClassPtr klass) const;
    void RegisterRuntimeScript(MonoScript& script);

    Scripts m_RuntimeScripts;
};
