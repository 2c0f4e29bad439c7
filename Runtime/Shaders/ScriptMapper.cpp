/*
 * Answers shader lookups by name, first against the project's listed shaders and then through a
 * fixed table that turns old built-in names into current ones. The listed names are stored as a
 * shader-to-name map; the name-to-shader map that lookups use is derived from it and rebuilt after
 * a read or an addition. FindLumaqShader sits on top: it searches either a shader's own dependency
 * list or the mapper, and gives a pending answer its runtime form before returning it. A name that
 * leads nowhere gives null, so callers must check.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"

#include <cstring>

namespace
{
// One rename, from old name to current name. Both pointers refer to string literals, so a result
// handed out by GetNonLegacyShaderName stays valid for the whole run and must not be freed.
struct LegacyName
{
    // A leading space counts: " Bumped" and "Bumped Diffuse" are separate entries that lead to the
    // same current name.
    const char* oldName;
    const char* currentName;
};

// Searched in order; exact, case-sensitive comparison.
const LegacyName kLegacyShaderNames[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// Find treats a shader as hidden only when all five bits of this mask are set. 61 is binary
// 111101, so hide flags of 63 pass the test while 60 fails because bit 0 is clear.
constexpr uint32_t kHiddenBuiltinFlags = 61;
// Transfer option: the shader map is skipped unless shaders are preloaded.
constexpr uint32_t kSkipShaderMapUnlessPreloaded = 0x02000000u;

// Turns a stored reference into a live shader. Id 0 gives null without a lookup. Callers skip null
// results, so an entry whose shader cannot be found is passed over.
Shader* Resolve(const PPtr<Shader>& reference)
{
    return reference.GetInstanceID() != 0 ? static_cast<Shader*>(InstanceIDToObject(reference.GetInstanceID())) : nullptr;
}
} // namespace

// Only the shader-to-name map is stored. The reverse map is rebuilt on reading, since it would
// otherwise still describe the entries from before the read.
template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if constexpr (TransferFunction::IsReading())
        Rebuild();
}

// m_ObjectToName is walked in instance-id order and a multimap keeps equal keys in insertion
// order, so Find later visits shaders that share a name in ascending id order.
void NameToObjectMap::Rebuild()
{
    m_NameToObject.clear();
    for (const auto& entry : m_ObjectToName)
        m_NameToObject.insert(NameToObject::value_type(entry.second, entry.first));
}

// A shader has one name here: adding it again replaces the old one. The full rebuild then drops
// the old name from the lookup map, at a cost that grows with the number of listed shaders.
void NameToObjectMap::Add(Shader* shader, const core::string& name)
{
    m_ObjectToName[PPtr<Shader>(shader)] = name;
    Rebuild();
}

Shader* NameToObjectMap::Find(const core::string& name) const
{
    Shader* answer = nullptr;
    auto range = m_NameToObject.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        Shader* shader = Resolve(it->second);
        if (shader == nullptr)
            continue;
        const bool hidden = (uint32_t(shader->GetHideFlags()) & kHiddenBuiltinFlags) == kHiddenBuiltinFlags;
        // Example: for a hidden shader, then a visible one, then another hidden one, the first is
        // taken because there is no answer yet, the second replaces it and the third is ignored.
        // If all are hidden, the first existing one stays.
        if (answer == nullptr || !hidden)
            answer = shader;
    }
    return answer;
}

// The result is not looked up again, so an entry must lead straight to the final name. For
// example, "Alpha/Glossy" gives "Legacy Shaders/Transparent/Specular" in one step.
const char* GetNonLegacyShaderName(const core::string& name)
{
    for (const LegacyName& legacy : kLegacyShaderNames)
        if (std::strcmp(legacy.oldName, name.c_str()) == 0)
            return legacy.currentName;
    return nullptr;
}

// Preloading starts off, and Transfer tests this value until a stored one has been read.
ScriptMapper::ScriptMapper(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_PreloadShaders(false)
{
}

ScriptMapper::~ScriptMapper()
{
}

// A listed name wins over the rename table, so a project shader listed as "Diffuse" is found as
// itself. The current name is tried only when no live shader has the name asked for.
Shader* ScriptMapper::FindShader(const core::string& name)
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    if (const char* current = GetNonLegacyShaderName(name))
        return m_Shaders.Find(core::string(current));
    return nullptr;
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The flag is transferred after the map, so on a read this test sees the value the object held
    // before the call. Swapping the two would change the stored layout.
    if ((transfer.GetFlags() & kSkipShaderMapUnlessPreloaded) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    transfer.Align();
}

ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerPtrFromContext(kScriptMapper));
}

// For callers that know the mapper exists; FindBuiltinShader takes the pointer form because it may
// run before there is one.
ScriptMapper& GetScriptMapper()
{
    return static_cast<ScriptMapper&>(GetManagerFromContext(kScriptMapper));
}

Shader* FindBuiltinShader(const core::string& name)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// The two modes treat the list in opposite ways: baked only searches it and never asks the mapper,
// while the other mode asks the mapper and adds what it found. The first match ends the baked
// search, unlike Find, where a later shader can win.
Shader* FindLumaqShader(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies, bool baked)
{
    Shader* answer = nullptr;
    if (baked)
    {
        // Null when the name has no rename, hence the null check in the comparison below.
        const char* current = GetNonLegacyShaderName(name);
        for (const PPtr<Shader>& reference : dependencies)
        {
            Shader* shader = Resolve(reference);
            if (shader == nullptr)
                continue;
            // Runs before the name comparison, so a pending dependency met on the way to the match
            // gets its runtime form even if its own name does not fit.
            if (shader->IsRuntimeFormPending())
                shader->CreateAndPostLoad();
            if (shader->GetScriptClassName() == name || (current != nullptr && shader->GetScriptClassName() == current))
            {
                answer = shader;
                break;
            }
        }
        if (answer == nullptr)
            return nullptr;
    }
    else
    {
        answer = FindBuiltinShader(name);
        if (answer == nullptr)
            return nullptr;
    }
    // A shader from the mapper has not been through the loop above, so this is where it gets its
    // runtime form.
    if (answer->IsRuntimeFormPending())
        answer->CreateAndPostLoad();
    if (!baked)
    {
        // Instance ids are compared so that asking for the same shader again does not list it
        // twice.
        bool listed = false;
        for (const PPtr<Shader>& reference : dependencies)
            listed |= reference.GetInstanceID() == answer->GetInstanceID();
        if (!listed)
            dependencies.push_back(PPtr<Shader>(answer));
    }
    return answer;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)
VORLA_IMPLEMENT_REGISTER_CLASS(ScriptMapper, 94, "", kNoClassCallbacks)
