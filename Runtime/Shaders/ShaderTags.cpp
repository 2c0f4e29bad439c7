/*
 * Keeps one process-wide map from tag text to a small integer id, so that other code can compare
 * tags as numbers. A lookup first searches under the read lock and takes the write lock only to
 * add a new text. The first lookup of a non-empty text sets the registry up if nothing has done so
 * yet. Ids count up from the map's size and entries stay until Cleanup.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <map>

namespace
{
struct StrICmpLess
{
    // Texts that differ only in case are one key, so the first spelling registered is the one
    // GetShaderTagName gives back.
    bool operator()(const char* a, const char* b) const { return StrICmp(a, b) < 0; }
};
// The keys are raw pointers to copies that the registry owns; GetShaderTagID allocates them and
// Cleanup frees them.
typedef std::map<const char*, int32_t, StrICmpLess, stl_allocator<std::pair<const char* const, int32_t>, kMemShaderId>> TagMap;

TagMap* s_ShaderTagIDs = nullptr;
ReadWriteSpinLock s_ShaderTagIDsLock;
} // namespace

namespace shadertag
{
ShaderTagID kLightMode, kShadowCaster, kShadowCollector, kVertex, kVertexLM, kVertexLMRGBM, kTrue, kQueue,
    kRequireOptions, kForceNoShadowCasting, kIgnoreProjector, kShadowSupport, kPassFlags, kRenderType,
    kDisableBatching, kLodFading, kRenderPipeline;
ShaderTagID kPassLightModeTagNameIDs[kPassLightModeCount];

ShaderTagID GetShaderTagID(const core::string& text)
{
    if (text.empty())
        return ShaderTagID();
    if (s_ShaderTagIDs == nullptr)
        Initialize();
    {
        AutoReadLockT lock(s_ShaderTagIDsLock);
        TagMap::const_iterator found = s_ShaderTagIDs->find(text.c_str());
        if (found != s_ShaderTagIDs->end())
            return ShaderTagID{found->second};
    }
    char* copy = static_cast<char*>(VORLA_MALLOC_ALIGNED(kMemShader, text.size() + 1, 16));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    // Another thread may have added the text since the read lock was released. In that case
    // emplace keeps the existing entry, the copy is freed, and both threads return the same id.
    AutoWriteLockT lock(s_ShaderTagIDsLock);
    std::pair<TagMap::iterator, bool> inserted = s_ShaderTagIDs->emplace(copy, int32_t(s_ShaderTagIDs->size()));
    if (!inserted.second)
        VORLA_FREE(kMemShader, copy);
    return ShaderTagID{inserted.first->second};
}

core::string GetShaderTagName(ShaderTagID id)
{
    if (id.id == 0)
        return core::string();
    if (s_ShaderTagIDs != nullptr)
    {
        AutoReadLockT lock(s_ShaderTagIDsLock);
        // The map is ordered by text, so finding an id means a linear walk.
        for (const auto& entry : *s_ShaderTagIDs)
        {
            if (entry.second == id.id)
                return core::string(entry.first);
        }
    }
    return core::string("<unknown tag>");
}

void Initialize()
{
    if (s_ShaderTagIDs != nullptr)
        return;
    // The pointer must be set before the first GetShaderTagID call below, which would otherwise
    // call Initialize again without end.
    s_ShaderTagIDs = VORLA_NEW(TagMap, kMemShader)();
    // Uses up id 0, which stands for the empty text, so the first real tag, LIGHTMODE, gets 1.
    GetShaderTagID(core::string("<invalid>"));
    struct Fixed
    {
        ShaderTagID* id;
        const char* text;
    };
    const Fixed fixed[] = {
        {&kLightMode, "LIGHTMODE"}, {&kShadowCaster, "SHADOWCASTER"}, {&kShadowCollector, "SHADOWCOLLECTOR"},
        {&kVertex, "Vertex"}, {&kVertexLM, "VertexLM"}, {&kVertexLMRGBM, "VertexLMRGBM"}, {&kTrue, "true"},
        {&kQueue, "QUEUE"}, {&kRequireOptions, "REQUIREOPTIONS"}, {&kForceNoShadowCasting, "FORCENOSHADOWCASTING"},
        {&kIgnoreProjector, "IGNOREPROJECTOR"}, {&kShadowSupport, "SHADOWSUPPORT"}, {&kPassFlags, "PASSFLAGS"},
        {&kRenderType, "RenderType"}, {&kDisableBatching, "DisableBatching"}, {&kLodFading, "LodFading"},
        {&kRenderPipeline, "RenderPipeline"}};
    for (const Fixed& f : fixed)
        *f.id = GetShaderTagID(core::string(f.text));
    const char* const lightModes[kPassLightModeCount] = {
        "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",
        "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT"};
    // Modes already registered above keep their id: "VERTEX" finds "Vertex", id 4, while "ALWAYS"
    // is new and gets 18.
    for (int i = 0; i < kPassLightModeCount; ++i)
        kPassLightModeTagNameIDs[i] = GetShaderTagID(core::string(lightModes[i]));
}

void Cleanup()
{
    if (s_ShaderTagIDs == nullptr)
        return;
    for (auto& entry : *s_ShaderTagIDs)
        VORLA_FREE(kMemShader, const_cast<char*>(entry.first));
    VORLA_DELETE(s_ShaderTagIDs, kMemShader);
}
} // namespace shadertag
