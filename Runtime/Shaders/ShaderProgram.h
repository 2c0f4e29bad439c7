#pragma once
// The compiled variants of one pass stage: each sub-program is one keyword
// combination, compiled on the device on first use. A program answers which
// variant serves a wanted keyword set (exact match from a cache, else the
// best score) and remembers the sets that failed on this device. Used on the
// thread that applies passes; only the unsupported sets are locked.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/PluginInterface/PluginInterface.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderCompilerExtPluginConfigure.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <atomic>
#include <cstdint>
#include <sparsehash/dense_hash_map>

class GfxDevice;
class PropertyNamesSet;
class Shader;

namespace Lumaq
{
class Pass;

enum ShaderSnippetResult : int32_t
{
    kShaderSnippetSuccess = 0,
    kShaderSnippetFailedOnDevice = 2,
};

enum { kShaderChannelCount = 8 };

// The device shaders talk to: the main device, else the real one (null before both).
GfxDevice* GetShaderGfxDevice();

class SubProgram
{
public:
    SubProgram(const core::string& name, ShaderGpuProgramType type, const dynamic_array<uint8_t>& data,
               PropertyNamesSet* names, const ShaderKeywordSet& keywords);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    void EnsureCompiled()
    {
        if (m_GpuProgram == nullptr)
            Compile();
    }
    void Compile();
    void DestroyGpuProgram();

    GpuProgramParameters& GetParams() { return m_Parameters; }
    const GpuProgramParameters& GetParams() const { return m_Parameters; }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    ShaderGpuProgramType GetProgramType() const { return m_ProgramType; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    void SetChannelMask(uint32_t mask) { m_ChannelMask = mask; }
    int32_t GetVertexInput(int channel) const { return m_VertexInputs[channel]; }
    void SetVertexInput(int channel, int32_t attribute) { m_VertexInputs[channel] = attribute; }
    bool IsUsable() const;

private:
    GpuProgramParameters m_Parameters;
    uint32_t m_ChannelMask = 0;
    GpuProgram* m_GpuProgram = nullptr;
    int32_t m_VertexInputs[kShaderChannelCount];
    ShaderKeywordSet m_Keywords;
    ShaderGpuProgramType m_ProgramType;
    dynamic_array<uint8_t> m_ProgramData;
    core::string m_Name;
    PropertyNamesSet* m_Names;
};

// The choice for one pass application, by shader stage.
struct SubPrograms
{
    SubProgram* programs[6] = {};
    SubProgram*& operator[](int stage) { return programs[stage]; }
    SubProgram* operator[](int stage) const { return programs[stage]; }
};

// Per stage the GPU program and parameter layout of the chosen sub-program;
// both null where the stage has none or its program was not made.
void ResolveSubPrograms(const SubPrograms& chosen, GpuProgram** programs, const GpuProgramParameters** parameters);

// The best candidate for the wanted set, skipping unsupported ones; -1 when none.
// Score: shared keywords minus 16 per keyword the candidate has and nobody wants.
int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const ShaderKeywordSet* candidates,
                                     size_t count, const dynamic_array<ShaderKeywordSet>* unsupported);

// The match cache hashes the wanted set itself (XXH32), so a lookup copies no key.
struct ShaderKeywordHashFunctor
{
    size_t operator()(const ShaderKeywordSet& set) const { return set.Hash(); }
};

class Program
{
public:
    typedef Lumaq::ShaderKeywordHashFunctor ShaderKeywordHashFunctor;

    Program(MemLabelId label, size_t expectedCount, ShaderType stage);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Takes ownership.
    void AddSubProgram(SubProgram* sub);
    bool IsSupported() const { return m_HasSubPrograms && !m_SubPrograms.empty(); }
    void ComputeSupportsShadows();
    bool SupportsShadows() const { return m_SupportsShadows; }

    // Cached answers (null included) are found inline; a miss takes the slow path.
    SubProgram* GetMatchingSubProgram(const Shader* shader, const Pass* pass, const ShaderKeywordSet& wanted,
                                      uint32_t stageMask, ShaderKeywordSet* failedKeywords,
                                      ShaderSnippetResult& result)
    {
        result = kShaderSnippetSuccess;
        MatchCache::const_iterator cached = m_Cache.find(wanted);
        if (cached != m_Cache.end() && !NeedsPluginVariant(wanted, cached->second))
            return cached->second;
        return MatchAndCache(shader, pass, wanted, stageMask, failedKeywords, result);
    }
    SubProgram* FindBestMatchingSubProgram(const ShaderKeywordSet& wanted);
    void EnsureCompiledAndMarkUnsupportedIfFailed(SubProgram* sub, const ShaderKeywordSet& wanted,
                                                  ShaderKeywordSet* failedKeywords, ShaderSnippetResult& result);
    void MarkVariantAsUnsupported(const ShaderKeywordSet& set);
    bool HasMatchingVariants(const dynamic_array<ShaderKeywordSet>& sets) const;
    void RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets);
    // Appends the unsupported sets to the list under the read lock.
    void CopyUnsupportedVariants(dynamic_array<ShaderKeywordSet>& out);

    size_t GetSubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgram(size_t i) const { return m_SubPrograms[i]; }
    const dynamic_array<ShaderKeywordSet>& GetKeywordSets() const { return m_KeywordSets; }
    int32_t GetGpuProgramID() const { return m_GpuProgramID; }
    void SetGpuProgramID(int32_t id) { m_GpuProgramID = id; }
    ShaderType GetStage() const { return m_Stage; }
    size_t GetCacheSize() const { return m_Cache.size(); }

private:
    typedef google::dense_hash_map<ShaderKeywordSet, SubProgram*, ShaderKeywordHashFunctor> MatchCache;

    // A cached variant without plug-in keywords does not serve a set with
    // some while a plug-in asks for custom variants of this stage.
    bool NeedsPluginVariant(const ShaderKeywordSet& wanted, const SubProgram* cached) const
    {
        return cached != nullptr && VorlaShaderExtPluginKeywordsEnabled(wanted) &&
               VorlaShaderExtIsCustomPluginVariantNeeded(unsigned(m_Stage), 0) &&
               !VorlaShaderExtPluginKeywordsEnabled(cached->GetKeywords());
    }

    SubProgram* MatchAndCache(const Shader* shader, const Pass* pass, const ShaderKeywordSet& wanted,
                              uint32_t stageMask, ShaderKeywordSet* failedKeywords, ShaderSnippetResult& result);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_KeywordSets;
    MatchCache m_Cache;
    dynamic_array<ShaderKeywordSet> m_UnsupportedSets;
    ReadWriteSpinLock m_UnsupportedLock;
    int32_t m_GpuProgramID = -1;
    ShaderType m_Stage;
    bool m_HasSubPrograms = false;
    bool m_SupportsShadows = false;
};
} // namespace Lumaq
