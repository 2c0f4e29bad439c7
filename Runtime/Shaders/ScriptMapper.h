#pragma once
// The global manager that finds shaders by name (context slot 4): the
// project's listed shaders with their names, and the old names of built-in
// shaders mapped to their current ones. Main thread; lookups must not
// overlap a read of the manager.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <map>

class Shader;

struct PPtrLess
{
    bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const { return a.GetInstanceID() < b.GetInstanceID(); }
};

class NameToObjectMap
{
public:
    DECLARE_SERIALIZE(NameToObjectMap)
    typedef std::map<PPtr<Shader>, core::string, PPtrLess> ObjectToName;
    typedef std::multimap<core::string, PPtr<Shader>> NameToObject;

    // The last existing shader of the name, except that one with hide
    // flags 61 never replaces an answer already found.
    Shader* Find(const core::string& name) const;
    void Rebuild();
    void Add(Shader* shader, const core::string& name);

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(ScriptMapper)
public:
    // Null when neither the name nor its current name (one legacy step) is listed.
    Shader* FindShader(const core::string& name);
    void AddShader(Shader* shader, const core::string& name) { m_Shaders.Add(shader, name); }

    bool m_PreloadShaders;

private:
    NameToObjectMap m_Shaders;
};

ScriptMapper* GetScriptMapperPtr();
ScriptMapper& GetScriptMapper();

// The script mapper's shader of the name; null when there is no mapper yet.
Shader* FindBuiltinShader(const core::string& name);

// The current name of a renamed built-in shader, or null.
const char* GetNonLegacyShaderName(const core::string& name);

// Baked shaders find named shaders among their dependencies, others through
// the script mapper, and then remember every shader they found.
Shader* FindLumaqShader(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies, bool baked);

void RegisterClass_ScriptMapper();
