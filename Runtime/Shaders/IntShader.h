#pragma once
// The runtime form of a shader: sub-shaders in order of preference, each a
// list of passes (normal, use or grab). Built while a shader loads (see
// ShaderFromSerialized.h), analysed once, then read by draws on the thread
// that records them; nothing here is locked.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertyNamesSet.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderLayerStartup.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <map>
#include <utility>

class Shader;
class ShaderPropertySheet;
struct DeviceRenderStateBlock;
struct ShaderPassContext;

namespace Lumaq
{
class GrabPasses;
struct SubPrograms;
typedef std::map<ShaderTagID, ShaderTagID> TagMap;

// Light modes by number, the index of the "LIGHTMODE" value among the pass light modes.
enum ShaderPassType
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassShadowCaster = 8,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassNeverExecuted = 13,
    kPassTypeCount = 15,
};

extern core::string g_GlobalRenderPipeline;

// Case-insensitive queue name, then an optional signed offset; false leaves out alone.
bool ParseQueueAndOffset(const char* text, int& out);

class Pass
{
public:
    enum PassType
    {
        kPassNormal = 0,
        kPassUse = 1,
        kPassGrab = 2,
    };

    explicit Pass(PassType type);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void Retain() { ++m_RefCount; }
    void Release();

    void SetupPassOptions();
    bool IsPassSupported(const char* shaderName) const;

    // The vertex channel mask of the chosen vertex program; 0xFFFFFFFF when
    // none. A grab pass grabs and publishes into the context's global sheet:
    // from the prepared set when given, else at once.
    uint32_t ApplyPass(uint32_t stateKey, const ShaderPropertySheet* local, ShaderPassContext& context,
                       Shader* shader, int passIndex, const GrabPasses* grabPasses, SubPrograms* out,
                       const DeviceRenderStateBlock* block);

    // Identifies, within one run, the values the sheet feeds to the programs
    // this pass chooses for the keywords.
    uint32_t ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& sheet,
                                   const Shader* shader);

    ShaderState* GetState() { return m_State; }
    const ShaderState* GetState() const { return m_State; }
    PassType GetType() const { return m_Type; }
    const core::string& GetName() const { return m_Name; }
    TagMap& GetTags() { return m_Tags; }
    const TagMap& GetTags() const { return m_Tags; }
    int GetLightMode() const { return m_State != nullptr ? m_State->m_LightMode : m_LightMode; }
    uint32_t GetOptions() const { return m_Options; }
    PropertyNamesSet& GetPropertyNames() { return m_PropertyNames; }

    core::string m_Name;
    FastPropertyName m_GrabTextureName;
    bool m_HasInstancingVariant = false;

    // Through Release only.
    ~Pass();

private:

    ShaderState* m_State = nullptr;
    PassType m_Type;
    int m_RefCount = 1;
    uint32_t m_Options = 0;
    int m_LightMode = 0;
    TagMap m_Tags;
    PropertyNamesSet m_PropertyNames;
};

class SubShader
{
public:
    SubShader();
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    // A copy for a fallback: the passes are shared.
    static SubShader* CreateFromSubShader(const SubShader& other);

    void AddPass(Pass* pass);
    int GetPassCount() const { return m_PassCount; }
    Pass* GetPass(int i) const { return m_Passes[size_t(i)]; }
    void PostLoad(Shader* shader);
    bool IsSubShaderSupported(const char* shaderName);
    void FindNamedPasses(const core::string& name, dynamic_array<Pass*>& out) const;

    TagMap m_Tags;
    int m_LOD = 0;
    uint32_t m_RenderPathMask = 0;
    bool m_HasForwardAdd = false;
    bool m_OnlyDirectional = false;
    bool m_ForwardAddSupportsShadows = false;
    bool m_HasClassicPath = false;
    bool m_CastsShadows = true;
    int m_ShadowCasterPassIndex = -1;
    int m_RenderQueue = -1;

private:
    void RemovePass(int index);

    dynamic_array<Pass*> m_Passes;
    int m_PassCount = 0;
};

// Index of the first pass whose light mode is the type; -1 when none.
int FindLightModePass(const SubShader& subShader, ShaderPassType type);

class IntShader
{
public:
    IntShader();
    ~IntShader();
    IntShader(const IntShader&) = delete;
    IntShader& operator=(const IntShader&) = delete;

    void PostLoad(Shader* shader);
    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly) const;
    int GetRenderQueue(int subShaderIndex) const;
    void ResolveFallback(const SerializedShader& parsed, Shader* shader, dynamic_array<PPtr<Shader>>& dependencies,
                         bool baked);
    void LinkShader(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies, bool baked);
    void RemoveUnsupportedSubShaders();
    void DeleteUnsupportedSubShaders();
    void CreateStateBlocksForKey(uint32_t key, const ShaderPropertySheet* local, const ShaderPropertySheet* global);

    dynamic_array<SubShader*>& GetSubShaders() { return m_SubShaders; }
    const dynamic_array<SubShader*>& GetSubShaders() const { return m_SubShaders; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    SubShader& GetActiveSubShader() { return *m_SubShaders[size_t(m_ActiveSubShader)]; }
    int GetRenderQueue() const { return m_RenderQueue; }
    int GetSubShaderIndexForRenderPath(int path) const { return m_SubShaderPerRenderPath[path]; }
    const ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }
    // Takes the sheet's reference.
    void SetDefaultProperties(ShaderPropertySheet* sheet);

    dynamic_array<SubShader*> m_UnsupportedSubShaders;
    int m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int m_BatchingMode = 0;
    bool m_HasClassicPath = false;
    dynamic_array<int32_t> m_StatePropertyNames;
    core::string m_Name, m_CustomEditorName, m_FallbackName;
    dynamic_array<std::pair<core::string, core::string>> m_Dependencies;

private:
    dynamic_array<SubShader*> m_SubShaders;
    int m_SubShaderPerRenderPath[6] = {-1, -1, -1, -1, -1, -1};
    int m_ActiveSubShader = 0;
    int m_RenderQueue = 2000;
    ShaderPropertySheet* m_DefaultProperties = nullptr;
};

} // namespace Lumaq
