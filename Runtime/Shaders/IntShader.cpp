/*
 * Decides which sub-shaders and passes of a shader can run, and which one serves each render path,
 * then applies passes for draws. IsSubShaderSupported has the passes turn their tags into light
 * modes and options, then drops what cannot run; PostLoad reads those light modes, so the support
 * check has to come first. IntShader::PostLoad then turns the surviving list into indices: one
 * active sub-shader and one per path. Those indices and the pass counts are plain positions, so
 * removing an entry afterwards makes them stale. Passes are reference counted because fallback
 * copies share them, while each sub-shader belongs to one IntShader.
 */
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/GrabPasses.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderHash.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace Lumaq
{
// Compared with the pipeline tag of each sub-shader in IntShader::PostLoad, so a change reaches a
// shader's choice of sub-shader when PostLoad runs again.
core::string g_GlobalRenderPipeline;

namespace
{
// Render-path number per light-mode number; the set 0x14FE marks render-path passes.
const int kPassLightModeToRenderPath[kPassTypeCount] = {6, 0, 1, 1, 2, 2, 3, 3, 6, 6, 4, 6, 5, 6, 6};
// The set bits are 1 to 7, 10 and 12, exactly the indices whose table entry above is not 6. The
// two must change together.
constexpr uint32_t kRenderPathPassModes = 0x14FE;

// The range test comes first because shifting by a negative or too large count is undefined.
bool IsRenderPathPass(int lightMode)
{
    return lightMode >= 0 && lightMode < kPassTypeCount && ((kRenderPathPassModes >> lightMode) & 1u) != 0;
}

// 6 means no path. The path loops run from 0 to 5, so a bit 6 would match none of them.
int RenderPathOf(int lightMode)
{
    return lightMode >= 0 && lightMode < kPassTypeCount ? kPassLightModeToRenderPath[lightMode] : 6;
}

bool HasTag(const TagMap& tags, ShaderTagID tag)
{
    return tags.find(tag) != tags.end();
}

// A missing tag gives a default ShaderTagID, so callers that must tell absent from present use
// HasTag or find.
ShaderTagID TagValue(const TagMap& tags, ShaderTagID tag)
{
    auto it = tags.find(tag);
    return it != tags.end() ? it->second : ShaderTagID();
}

core::string Upper(const core::string& text)
{
    core::string upper = text;
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
    // have.
    for (size_t i = 0; i < upper.size(); ++i)
        upper[i] = char(std::toupper(static_cast<unsigned char>(upper[i])));
    return upper;
}

struct QueueName
{
    const char* name;
    int value;
};
// Names are in upper case because they are compared with upper-cased text.
const QueueName kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
} // namespace

// "Geometry+100" becomes "GEOMETRY+100", matches the 2000 entry and gives 2100; "Transparent-1"
// gives 2999. The name has to be at the very start of the text.
bool ParseQueueAndOffset(const char* text, int& out)
{
    const core::string upper = Upper(core::string(text));
    for (const QueueName& queue : kQueueNames)
    {
        const size_t length = std::strlen(queue.name);
        if (upper.size() < length || std::strncmp(upper.c_str(), queue.name, length) != 0)
            continue;
        if (upper.size() == length)
        {
            out = queue.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long number = std::strtol(rest, &end, 10);
        // strtol leaves end at rest when it finds no digits, so "GeometryLast" is refused instead
        // of being read as offset 0.
        if (end != rest)
        {
            out = queue.value + int(number);
            return true;
        }
    }
    return false;
}

// Only a normal pass owns a ShaderState. Use and grab passes keep a null state, which is why
// callers test GetState() and GetLightMode falls back to the pass's own field.
Pass::Pass(PassType type) : m_Type(type)
{
    if (type == kPassNormal)
        m_State = VORLA_NEW(ShaderState, kMemShader)();
}

Pass::~Pass()
{
    if (m_State != nullptr)
        VORLA_DELETE(m_State, kMemShader);
}

// The count starts at 1 for the creator, so each Retain needs one Release and the last one
// destroys the pass along with its state.
void Pass::Release()
{
    if (--m_RefCount == 0)
    {
        Pass* self = this;
        VORLA_DELETE(self, kMemShader);
    }
}

// Derives the light mode and option bits from the tags, so it has to run again after the tags
// change. Without a light mode tag the pass gets 0, kPassAlways; a value not in the table gives
// kPassNeverExecuted.
void Pass::SetupPassOptions()
{
    int lightMode = 0;
    auto it = m_Tags.find(shadertag::kLightMode);
    if (it != m_Tags.end())
    {
        lightMode = kPassNeverExecuted;
        for (int i = 0; i < kPassTypeCount; ++i)
        {
            if (shadertag::kPassLightModeTagNameIDs[i] == it->second)
            {
                lightMode = i;
                break;
            }
        }
    }
    m_LightMode = lightMode;
    // GetLightMode prefers the state's copy when there is a state, so both copies have to be
    // written.
    if (m_State != nullptr)
        m_State->m_LightMode = lightMode;
    m_Options = 0;
    auto options = m_Tags.find(shadertag::kRequireOptions);
    // A substring search on upper-cased text, so the option is found in any letter case and among
    // other words. Bit 1 is soft vegetation and bit 2 only-directional, which SubShader::PostLoad
    // reads.
    if (options != m_Tags.end() && Upper(shadertag::GetShaderTagName(options->second)).find("SOFTVEGETATION") != core::string::npos)
        m_Options |= 1;
    auto flags = m_Tags.find(shadertag::kPassFlags);
    if (flags != m_Tags.end() && Upper(shadertag::GetShaderTagName(flags->second)).find("ONLYDIRECTIONAL") != core::string::npos)
        m_Options |= 2;
}

bool Pass::IsPassSupported(const char* shaderName) const
{
    if (m_Type == kPassUse)
        return false;
    if (m_Type == kPassGrab)
        return GetGraphicsCaps().npotRenderTextureSupport > 0;
    // Use and grab passes have returned by now, so m_State is not null here.
    if (m_State->GetProgram(kShaderVertex) == nullptr)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, m_Name.c_str());
        return false;
    }
    if (m_State->GetProgram(kShaderFragment) == nullptr)
    {
        printf_console("WARNING: Shader ");
        printf_console("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, m_Name.c_str());
        return false;
    }
    return m_State->IsShaderStateSupported();
}

uint32_t Pass::ApplyPass(uint32_t stateKey, const ShaderPropertySheet* local, ShaderPassContext& context,
                         Shader* shader, int, const GrabPasses* grabPasses, SubPrograms* out,
                         const DeviceRenderStateBlock* block)
{
    if (GfxDevice* device = GetShaderGfxDevice())
        device->AddSetPassStat();
    if (m_Type == kPassNormal)
        return m_State->ApplyShaderState(stateKey, local, context, shader, this, out, block);
    if (m_Type == kPassGrab)
    {
        if (grabPasses != nullptr)
            GrabPasses::ApplyGrabPass(m_GrabTextureName, context, *grabPasses);
        else
            GrabPasses::ApplyGrabPassMainThread(m_GrabTextureName, context);
    }
    // Only grab and use passes get here. Clearing the output keeps the caller from reading
    // programs left from an earlier pass.
    if (out != nullptr)
        *out = SubPrograms();
    return 0xFFFFFFFFu;
}

uint32_t Pass::ComputePassValuesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet& sheet,
                                     const Shader* shader)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    // The pass address is part of the key, so equal values in two passes normally hash
    // differently, and the hash means nothing in another run.
    const Pass* self = this;
    buffer.resize_uninitialized(sizeof(self) + sizeof(keywords.m_Bits));
    std::memcpy(buffer.data(), &self, sizeof(self));
    std::memcpy(buffer.data() + sizeof(self), keywords.m_Bits, sizeof(keywords.m_Bits));
    if (m_State != nullptr)
    {
        // The mask has to be complete before the second loop, since each stage's lookup is given
        // the full set of stages present.
        uint32_t stageMask = 0;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            if (m_State->GetProgram(stage) != nullptr)
                stageMask |= 1u << stage;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            Program* program = m_State->GetProgram(stage);
            if (program == nullptr)
                continue;
            ShaderSnippetResult result = kShaderSnippetSuccess;
            const SubProgram* sub = program->GetMatchingSubProgram(shader, this, keywords, stageMask, nullptr, result);
            // Values are appended in stage order to the same buffer, so the order is part of the
            // hash. A stage with no matching sub-program adds nothing.
            if (sub != nullptr)
                sub->GetParams().PrepareOverridingValues(&sheet, buffer);
        }
    }
    return ShaderHash(buffer.data(), buffer.size());
}

SubShader::SubShader() : m_Passes(kMemShader)
{
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

SubShader* SubShader::CreateFromSubShader(const SubShader& other)
{
    SubShader* copy = VORLA_NEW(SubShader, kMemShader)();
    // AddPass takes over a reference without adding one, so Retain must come first; otherwise both
    // sub-shaders would release the same reference. The path mask and render queue are not copied,
    // and PostLoad fills them in.
    for (Pass* pass : other.m_Passes)
    {
        pass->Retain();
        copy->AddPass(pass);
    }
    copy->m_Tags = other.m_Tags;
    copy->m_LOD = other.m_LOD;
    copy->m_CastsShadows = other.m_CastsShadows;
    copy->m_ShadowCasterPassIndex = other.m_ShadowCasterPassIndex;
    return copy;
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    m_PassCount = int(m_Passes.size());
}

void SubShader::RemovePass(int index)
{
    // Release may destroy the pass, so it is not touched afterwards. Later passes move down by
    // one, which is why the removal loops do not advance after a call.
    m_Passes[size_t(index)]->Release();
    m_Passes.erase(m_Passes.begin() + index);
    m_PassCount = int(m_Passes.size());
}

void SubShader::FindNamedPasses(const core::string& name, dynamic_array<Pass*>& out) const
{
    for (Pass* pass : m_Passes)
    {
        if (pass->GetName() == name)
        {
            // Each pass handed out carries its own reference, which the caller has to release.
            pass->Retain();
            out.push_back(pass);
        }
    }
}

// Compares tag values rather than the derived light mode number, so it works before
// SetupPassOptions has run.
int FindLightModePass(const SubShader& subShader, ShaderPassType type)
{
    if (subShader.GetPassCount() <= 0)
        return -1;
    const ShaderTagID wanted = shadertag::kPassLightModeTagNameIDs[type];
    for (int i = 0; i < subShader.GetPassCount(); ++i)
        if (TagValue(subShader.GetPass(i)->GetTags(), shadertag::kLightMode) == wanted)
            return i;
    return -1;
}

void SubShader::PostLoad(Shader* shader)
{
    // Starts from cleared results, so a repeated call does not keep flags from passes since
    // removed.
    m_RenderPathMask = 0;
    m_HasForwardAdd = m_OnlyDirectional = m_ForwardAddSupportsShadows = m_HasClassicPath = false;
    bool hasAlways = false;
    for (Pass* pass : m_Passes)
    {
        const int lightMode = pass->GetLightMode();
        if (IsRenderPathPass(lightMode))
            m_RenderPathMask |= 1u << RenderPathOf(lightMode);
        // 13 is bits 0, 2 and 3. By the table, light mode 1 sets bit 0, modes 4 and 5 set bit 2,
        // and modes 6 and 7 set bit 3.
        if ((m_RenderPathMask & 13u) != 0)
            m_HasClassicPath = true;
        if (lightMode == kPassAlways)
            hasAlways = true;
        if (lightMode == kPassForwardBase && (pass->GetOptions() & 2u) != 0)
            m_OnlyDirectional = true;
        if (lightMode == kPassForwardAdd)
        {
            m_HasForwardAdd = true;
            // Shadow support comes from the mere presence of the tag, whatever its value, or from
            // a program in one of the first six stages.
            bool shadows = HasTag(pass->GetTags(), shadertag::kShadowSupport);
            if (const ShaderState* state = pass->GetState())
                for (int s = 0; s < 6; ++s)
                    if (state->GetProgram(s) != nullptr && state->GetProgram(s)->SupportsShadows())
                        shadows = true;
            if (shadows)
                m_ForwardAddSupportsShadows = true;
        }
    }
    // With no render-path pass, a kPassAlways pass makes the sub-shader available to paths 0 and 2
    // (1 + 4 = 5). This follows the loop, so m_HasClassicPath stays false.
    if (m_RenderPathMask == 0 && hasAlways)
        m_RenderPathMask = 5;
    m_ShadowCasterPassIndex = FindLightModePass(*this, kPassShadowCaster);
    m_CastsShadows = TagValue(m_Tags, shadertag::kForceNoShadowCasting) != shadertag::kTrue;
    // -1 means no queue of its own; IntShader::GetRenderQueue then uses the shader's queue. An
    // unknown queue name is reported and also leaves -1.
    m_RenderQueue = -1;
    auto queue = m_Tags.find(shadertag::kQueue);
    if (queue != m_Tags.end())
    {
        const core::string text = shadertag::GetShaderTagName(queue->second);
        int value = -1;
        if (ParseQueueAndOffset(text.c_str(), value))
            m_RenderQueue = value;
        else
            ErrorStringObject(Format("Shader %s uses undefined Queue: '%s'", shader != nullptr ? shader->GetName() : "Unknown",
                                     text.c_str()).c_str(),
                              shader != nullptr ? shader->GetInstanceID() : 0);
    }
}

bool SubShader::IsSubShaderSupported(const char* shaderName)
{
    bool removed = false;
    uint32_t removedLightModes = 0, removedPaths = 0;
    // Options are set for all passes first, because the removal below reads their light modes.
    for (Pass* pass : m_Passes)
        pass->SetupPassOptions();
    for (int i = 0; i < m_PassCount;)
    {
        Pass* pass = m_Passes[size_t(i)];
        if (pass->IsPassSupported(shaderName))
        {
            ++i;
            continue;
        }
        const int lightMode = pass->GetLightMode();
        // A failing pass without a light mode tag, or one of the three vertex modes, rejects the
        // whole sub-shader. Passes removed earlier in the loop stay removed.
        if (!HasTag(pass->GetTags(), shadertag::kLightMode) || lightMode == kPassVertex || lightMode == kPassVertexLM ||
            lightMode == kPassVertexLMRGBM)
            return false;
        removedLightModes |= 1u << lightMode;
        if (IsRenderPathPass(lightMode))
            removedPaths |= 1u << RenderPathOf(lightMode);
        RemovePass(i);
        removed = true;
    }
    if (removed)
    {
        // A path missing one of its passes is dropped whole. If ForwardAdd (5) failed, path 2 is
        // marked, so ForwardBase (4) goes too. A failed ShadowCaster (8) has no path and removes
        // only other passes of mode 8.
        for (int i = 0; i < m_PassCount;)
        {
            const int lightMode = m_Passes[size_t(i)]->GetLightMode();
            if ((removedPaths >> RenderPathOf(lightMode) & 1u) != 0 || (removedLightModes >> lightMode & 1u) != 0)
                RemovePass(i);
            else
                ++i;
        }
        // Removal shifts positions, so an index already set, such as one copied from a fallback,
        // has to be looked up again.
        if (m_ShadowCasterPassIndex >= 0)
            m_ShadowCasterPassIndex = FindLightModePass(*this, kPassShadowCaster);
    }
    // A lone grab pass is not enough to keep the sub-shader; it is removed below and the
    // sub-shader rejected.
    if (m_PassCount >= 2 || (m_PassCount == 1 && m_Passes[0]->GetType() != Pass::kPassGrab))
        return true;
    if (m_PassCount == 1)
        RemovePass(0);
    printf_console("WARNING: Shader ");
    printf_console("Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

IntShader::IntShader()
    : m_UnsupportedSubShaders(kMemShader), m_StatePropertyNames(kMemShader), m_Dependencies(kMemShader), m_SubShaders(kMemShader)
{
}

IntShader::~IntShader()
{
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    // This moves failing sub-shaders out of m_SubShaders and deletes them, so the loop after it
    // deletes each remaining one exactly once.
    DeleteUnsupportedSubShaders();
    for (SubShader* sub : m_SubShaders)
        VORLA_DELETE(sub, kMemShader);
}

void IntShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    // The old sheet's reference is dropped before the new one is stored. Null leaves the shader
    // without default properties.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

void IntShader::PostLoad(Shader* shader)
{
    m_HasClassicPath = false;
    for (SubShader* sub : m_SubShaders)
    {
        sub->PostLoad(shader);
        m_HasClassicPath |= sub->m_HasClassicPath;
    }
    // -1 means the shader sets no limit of its own and the global one applies.
    const int limit = m_MaximumLOD == -1 ? g_GlobalMaximumShaderLOD : m_MaximumLOD;
    auto usable = [&](const SubShader& sub) {
        if (sub.GetPassCount() < 1 || sub.m_LOD > limit)
            return false;
        auto pipeline = sub.m_Tags.find(shadertag::kRenderPipeline);
        return pipeline == sub.m_Tags.end() || shadertag::GetShaderTagName(pipeline->second) == g_GlobalRenderPipeline;
    };
    m_ActiveSubShader = -1;
    for (int path = 0; path < 6; ++path)
    {
        m_SubShaderPerRenderPath[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            if (!usable(*m_SubShaders[i]))
                continue;
            // The first usable sub-shader becomes the active one, even if it serves no render
            // path.
            if (m_ActiveSubShader < 0)
                m_ActiveSubShader = int(i);
            if ((m_SubShaders[i]->m_RenderPathMask >> path & 1u) != 0)
            {
                m_SubShaderPerRenderPath[path] = int(i);
                break;
            }
        }
    }
    // Drops paths 2 to 5 where a lower-numbered path found a more preferred sub-shader. If path 0
    // uses sub-shader 0 and path 2 uses sub-shader 1, path 2 becomes -1. A path already at -1 is
    // unaffected, and paths 0 and 1 are left as chosen.
    for (int path = 2; path < 6; ++path)
        for (int earlier = 0; earlier < path; ++earlier)
            if (m_SubShaderPerRenderPath[earlier] != -1 && m_SubShaderPerRenderPath[earlier] < m_SubShaderPerRenderPath[path])
                m_SubShaderPerRenderPath[path] = -1;
    // With nothing usable the first sub-shader still serves as active. In an empty list index 0
    // names nothing, hence the return below before the tags are read.
    if (m_ActiveSubShader < 0)
        m_ActiveSubShader = 0;

    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_BatchingMode = 0;
    if (m_SubShaders.empty())
        return;
    const TagMap& tags = m_SubShaders[size_t(m_ActiveSubShader)]->m_Tags;
    auto queue = tags.find(shadertag::kQueue);
    if (queue != tags.end())
    {
        const core::string text = shadertag::GetShaderTagName(queue->second);
        int value = 0;
        // On a bad queue name the error is logged and the queue stays at 2000, the same value as
        // "Geometry".
        if (ParseQueueAndOffset(text.c_str(), value))
            m_RenderQueue = value;
        else
            ErrorStringObject(Format("Shader %s uses undefined Queue: '%s'", shader != nullptr ? shader->GetName() : "Unknown",
                                     text.c_str()).c_str(),
                              shader != nullptr ? shader->GetInstanceID() : 0);
    }
    m_IgnoreProjector = TagValue(tags, shadertag::kIgnoreProjector) == shadertag::kTrue;
    const ShaderTagID batching = TagValue(tags, shadertag::kDisableBatching);
    if (batching == shadertag::kTrue)
        m_BatchingMode = 1;
    else if (batching == shadertag::kLodFading)
        m_BatchingMode = 2;
}

ShaderTagID IntShader::GetTag(ShaderTagID tag, bool activeOnly) const
{
    if (activeOnly)
        return m_SubShaders.empty() ? ShaderTagID() : TagValue(m_SubShaders[size_t(m_ActiveSubShader)]->m_Tags, tag);
    // Takes the first sub-shader in order that has the tag, including ones the LOD limit or
    // pipeline rules out.
    for (const SubShader* sub : m_SubShaders)
        if (HasTag(sub->m_Tags, tag))
            return TagValue(sub->m_Tags, tag);
    return ShaderTagID();
}

int IntShader::GetRenderQueue(int subShaderIndex) const
{
    const int queue = m_SubShaders[size_t(subShaderIndex)]->m_RenderQueue;
    return queue == -1 ? m_RenderQueue : queue;
}

void IntShader::ResolveFallback(const SerializedShader& parsed, Shader*, dynamic_array<PPtr<Shader>>& dependencies,
                                bool baked)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = FindLumaqShader(m_FallbackName, dependencies, baked);
    if (fallback == nullptr)
    {
        printf_console("Shader '%s': fallback shader '%s' not found\n", parsed.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    IntShader* form = fallback->GetIntShader();
    if (form == nullptr)
    {
        printf_console("Shader '%s': failed to set fallback shader '%s'\n", parsed.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    // Copies go after the shader's own sub-shaders, so the fallback is chosen only where no
    // earlier one fits. The passes themselves stay shared with the fallback shader.
    for (SubShader* sub : form->m_SubShaders)
        m_SubShaders.push_back(SubShader::CreateFromSubShader(*sub));
}

void IntShader::LinkShader(const SerializedShader& parsed, dynamic_array<PPtr<Shader>>& dependencies, bool baked)
{
    // A missing dependency is only logged; linking goes on.
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
    {
        if (FindLumaqShader(dependency.to, dependencies, baked) == nullptr)
            printf_console("Shader '%s': dependency '%s' shader '%s' not found\n", parsed.m_Name.c_str(),
                           dependency.from.c_str(), dependency.to.c_str());
    }
    // Runs before the property scan, so names used only by removed passes are not collected.
    DeleteUnsupportedSubShaders();
    for (SubShader* sub : m_SubShaders)
        for (int i = 0; i < sub->GetPassCount(); ++i)
            if (ShaderState* state = sub->GetPass(i)->GetState())
                state->FindPropsAffectingStateBlocks(m_DefaultProperties, m_StatePropertyNames);
}

void IntShader::RemoveUnsupportedSubShaders()
{
    // Going backwards keeps the indices still to be visited valid after an erase. Ownership moves
    // to m_UnsupportedSubShaders. The active and per-path indices are not adjusted, so PostLoad
    // has to run after a removal.
    for (size_t i = m_SubShaders.size(); i > 0; --i)
    {
        SubShader* sub = m_SubShaders[i - 1];
        if (sub->IsSubShaderSupported(m_Name.c_str()))
            continue;
        m_UnsupportedSubShaders.push_back(sub);
        m_SubShaders.erase(m_SubShaders.begin() + (i - 1));
    }
}

void IntShader::DeleteUnsupportedSubShaders()
{
    RemoveUnsupportedSubShaders();
    for (SubShader* sub : m_UnsupportedSubShaders)
        VORLA_DELETE(sub, kMemShader);
    m_UnsupportedSubShaders.clear();
}

// Prepares the device states for one key in every pass that has a state, which leaves out grab and
// use passes.
void IntShader::CreateStateBlocksForKey(uint32_t key, const ShaderPropertySheet* local, const ShaderPropertySheet* global)
{
    for (SubShader* sub : m_SubShaders)
        for (int i = 0; i < sub->GetPassCount(); ++i)
            if (ShaderState* state = sub->GetPass(i)->GetState())
                state->AddDeviceStates(key, local, global);
}

} // namespace Lumaq
