/*
 * Picks the variant that best fits a wanted keyword set, creates its GPU program on first use and
 * remembers which sets failed. MatchAndCache drives this: it searches by score, compiles the
 * winner, then either caches the answer or leaves the failure on the unsupported list for the next
 * search to skip. A Program keeps its variants in two parallel arrays, so entry i of m_SubPrograms
 * and of m_KeywordSets must always describe the same variant. The unsupported list has its own
 * reader-writer lock.
 */
#include "Runtime/Shaders/ShaderProgram.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertyNamesSet.h"

#include <cstring>

namespace Lumaq
{
namespace
{
// Having no device counts as the null device. Variants then pass as usable although no GPU program
// can be made.
bool IsNullDevice()
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    return device == nullptr || device->GetRenderer() == kGfxRendererNull;
}

GfxDevice* Device()
{
    return GetShaderGfxDevice();
}

// The device deletes it once nothing recorded before still names it (it
// reaches back here through the shader hooks).
void HandSubProgramToDevice(SubProgram* sub)
{
    GfxDevice* device = Device();
    if (device != nullptr && GetGfxDeviceShaderHooks().destroySubProgram != nullptr)
        device->DestroySubProgram(sub);
    else
        VORLA_DELETE(sub, kMemShader);
}

// Carry-save popcount over the four words.
inline int PopCount(const uint64_t (&bits)[4])
{
    return __builtin_popcountll(bits[0]) + __builtin_popcountll(bits[1]) + __builtin_popcountll(bits[2]) +
           __builtin_popcountll(bits[3]);
}

// Each wanted keyword the candidate has adds 1, and each keyword nobody asked for costs 16. For
// SPOT and FOG_EXP wanted, a candidate with SPOT alone scores 1, the empty set 0, and SPOT,
// FOG_EXP and LIGHTMAP_ON together 2 - 16 = -14. Missing keywords are thus far cheaper than extra
// ones.
int Score(const ShaderKeywordSet& candidate, const ShaderKeywordSet& wanted)
{
    uint64_t shared[4], extra[4];
    for (int i = 0; i < 4; ++i)
    {
        shared[i] = candidate.m_Bits[i] & wanted.m_Bits[i];
        extra[i] = candidate.m_Bits[i] & ~wanted.m_Bits[i];
    }
    return PopCount(shared) - 16 * PopCount(extra);
}

bool Contains(const dynamic_array<ShaderKeywordSet>& sets, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& s : sets)
        if (s == set)
            return true;
    return false;
}
} // namespace

// Falls back to the real device when there is no current one; null only when neither exists, which
// callers have to test.
GfxDevice* GetShaderGfxDevice()
{
    GfxDevice* device = GetUncheckedGfxDevice();
    return device != nullptr ? device : GetUncheckedRealGfxDevice();
}

void ResolveSubPrograms(const SubPrograms& chosen, GpuProgram** programs, const GpuProgramParameters** parameters)
{
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        SubProgram* sub = chosen[stage];
        GpuProgram* program = sub != nullptr ? sub->GetGpuProgram() : nullptr;
        programs[stage] = program;
        // The layout is given only together with a program, so both entries of a stage are null or
        // neither is.
        parameters[stage] = program != nullptr ? &sub->GetParams() : nullptr;
    }
}

SubProgram::SubProgram(const core::string& name, ShaderGpuProgramType type, const dynamic_array<uint8_t>& data,
                       PropertyNamesSet* names, const ShaderKeywordSet& keywords)
    : m_Keywords(keywords), m_ProgramType(type), m_ProgramData(data, kMemShader), m_Name(name), m_Names(names)
{
    for (int32_t& input : m_VertexInputs)
        input = -1;
}

SubProgram::~SubProgram()
{
    DestroyGpuProgram();
}

void SubProgram::DestroyGpuProgram()
{
    if (m_GpuProgram == nullptr)
        return;
    // Without a device there is nothing to destroy the program with, and only the pointer is
    // dropped.
    if (GfxDevice* device = Device())
        device->DestroyGpuProgram(m_GpuProgram);
    m_GpuProgram = nullptr;
}

bool SubProgram::IsUsable() const
{
    return (m_GpuProgram != nullptr && m_GpuProgram->IsSupported()) || IsNullDevice();
}

void SubProgram::Compile()
{
    if (m_GpuProgram != nullptr)
        return;
    GfxDevice* device = Device();
    // Nothing has changed yet, so a later call can still compile once a device exists.
    if (device == nullptr)
        return;
    PropertyNamesSet names;
    CreateGpuProgramOutput output;
    output.names = &names;
    output.programName = &m_Name;
    std::memcpy(output.keywords, m_Keywords.m_Bits, sizeof(output.keywords));
    static_assert(sizeof(output.passThrough) == sizeof(m_VertexInputs), "the vertex inputs travel as one block");
    std::memcpy(output.passThrough, m_VertexInputs, sizeof(output.passThrough));
    output.pluginCompiles = VorlaShaderExtCanCompileGPUProgram(m_ProgramType);
    GpuProgram* program = device->CreateGpuProgram(m_ProgramType, m_ProgramData, output);
    if (program != nullptr && program->IsSupported())
        device->SetGpuProgramName(program, m_Name.c_str());
    if (program != nullptr)
        std::memcpy(program->m_PassThrough, m_VertexInputs, sizeof(program->m_PassThrough));
    // The pointer was null on entry. If it is set now, another call finished while the device was
    // creating this program; the first result stays and the new one is destroyed below.
    if (m_GpuProgram == nullptr)
    {
        m_GpuProgram = program;
        if (m_Names != nullptr)
            m_Names->insert(names);
        // The device's own reflection replaces the stored layout.
        if (output.parameters != nullptr)
            m_Parameters = *output.parameters;
        // -1 means the device reported no result, and the channel mask keeps its earlier value.
        if (output.backendResult != -1)
            m_ChannelMask = uint32_t(output.backendResult);
        // The program data and name are dropped once a program object exists, even an unsupported
        // one. After a null result they are kept, so Compile can be tried again.
        if (m_GpuProgram != nullptr)
        {
            m_ProgramData.clear();
            m_Name.clear();
        }
    }
    else if (program != nullptr)
        device->DestroyGpuProgram(program);
    // The reflected layout belongs to this function on both paths: it was copied if it was used,
    // and it is freed here either way.
    if (output.parameters != nullptr)
        VORLA_DELETE(output.parameters, kMemGfxDevice);
}

int FindBestMatchingShaderKeywordSet(const ShaderKeywordSet& wanted, const ShaderKeywordSet* candidates,
                                     size_t count, const dynamic_array<ShaderKeywordSet>* unsupported)
{
    int best = -1;
    int bestScore = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (unsupported != nullptr && Contains(*unsupported, candidates[i]))
            continue;
        const int score = Score(candidates[i], wanted);
        // The first candidate that is not excluded is taken even with a negative score, so the
        // result is -1 only when none is left. The strict comparison gives ties to the lower
        // index.
        if (best == -1 || score > bestScore)
        {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

Program::Program(MemLabelId label, size_t expectedCount, ShaderType stage)
    : m_Label(label), m_SubPrograms(label), m_KeywordSets(label), m_Cache(32), m_UnsupportedSets(label), m_Stage(stage)
{
    m_SubPrograms.reserve(expectedCount);
    m_KeywordSets.reserve(expectedCount);
    ShaderKeywordSet all;
    // The set with all 256 bits marks empty slots in the cache. It has to be given before the
    // first insertion and can never serve as a wanted set.
    for (uint64_t& word : all.m_Bits)
        word = ~uint64_t(0);
    m_Cache.set_empty_key(all);
    m_Cache.max_load_factor(0.5f);
}

Program::~Program()
{
    for (SubProgram* sub : m_SubPrograms)
        HandSubProgramToDevice(sub);
}

void Program::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes other threads' earlier writes visible before the deletion.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        Program* self = this;
        // Copied out first, because the member is gone once the destructor has run.
        const MemLabelId label = m_Label;
        VORLA_DELETE(self, label);
    }
}

// Takes ownership. A variant without a GPU program is kept, as it may simply not be compiled yet;
// one whose program exists but is unsupported is deleted, and its keywords are marked so that they
// count as failed.
void Program::AddSubProgram(SubProgram* sub)
{
    m_HasSubPrograms = true;
    if (sub->GetGpuProgram() == nullptr || sub->GetGpuProgram()->IsSupported() || IsNullDevice())
    {
        m_SubPrograms.push_back(sub);
        m_KeywordSets.push_back(sub->GetKeywords());
        return;
    }
    MarkVariantAsUnsupported(sub->GetKeywords());
    VORLA_DELETE(sub, kMemShader);
}

void Program::ComputeSupportsShadows()
{
    m_SupportsShadows = false;
    // 0xE0 covers bits 5, 6 and 7: SHADOWS_DEPTH, SHADOWS_SCREEN and SHADOWS_CUBE. One variant
    // with any of them is enough.
    for (const ShaderKeywordSet& set : m_KeywordSets)
        if ((set.m_Bits[0] & 0xE0u) != 0)
            m_SupportsShadows = true;
}

SubProgram* Program::MatchAndCache(const Shader*, const Pass*, const ShaderKeywordSet& wanted, uint32_t,
                                   ShaderKeywordSet* failedKeywords, ShaderSnippetResult& result)
{
    if (m_GpuProgramID == -1 && m_SubPrograms.empty())
        return nullptr;
    SubProgram* sub = FindBestMatchingSubProgram(wanted);
    if (sub != nullptr)
        EnsureCompiledAndMarkUnsupportedIfFailed(sub, wanted, failedKeywords, result);
    // A failure is not cached, so the next call searches again and passes over the sets marked
    // meanwhile.
    if (result == kShaderSnippetFailedOnDevice)
        return sub;
    // A null answer is cached as well, when no candidate was left.
    m_Cache[wanted] = sub;
    return sub;
}

SubProgram* Program::FindBestMatchingSubProgram(const ShaderKeywordSet& wanted)
{
    // Held for the search alone. Compiling comes after it is released, since marking a failure
    // takes the same lock for writing.
    AutoReadLockT<ReadWriteSpinLock> lock(m_UnsupportedLock);
    const int index = FindBestMatchingShaderKeywordSet(wanted, m_KeywordSets.data(), m_KeywordSets.size(),
                                                       m_UnsupportedSets.empty() ? nullptr : &m_UnsupportedSets);
    return index < 0 ? nullptr : m_SubPrograms[size_t(index)];
}

void Program::EnsureCompiledAndMarkUnsupportedIfFailed(SubProgram* sub, const ShaderKeywordSet& wanted,
                                                       ShaderKeywordSet* failedKeywords, ShaderSnippetResult& result)
{
    sub->EnsureCompiled();
    if (sub->IsUsable())
        return;
    // The wanted set is marked in every failure. The variant's own keywords are marked only when
    // the caller passes failedKeywords, which then receives them.
    MarkVariantAsUnsupported(wanted);
    if (failedKeywords != nullptr)
    {
        MarkVariantAsUnsupported(sub->GetKeywords());
        *failedKeywords = sub->GetKeywords();
    }
    result = kShaderSnippetFailedOnDevice;
}

void Program::MarkVariantAsUnsupported(const ShaderKeywordSet& set)
{
    AutoWriteLockT<ReadWriteSpinLock> lock(m_UnsupportedLock);
    // Test and insertion share one write lock, so two threads cannot add the same set twice.
    if (!Contains(m_UnsupportedSets, set))
        m_UnsupportedSets.push_back(set);
}

void Program::CopyUnsupportedVariants(dynamic_array<ShaderKeywordSet>& out)
{
    AutoReadLockT<ReadWriteSpinLock> lock(m_UnsupportedLock);
    // Adds to what the list already holds, so the failures of several programs can be gathered in
    // one list without duplicates.
    for (const ShaderKeywordSet& set : m_UnsupportedSets)
        if (!Contains(out, set))
            out.push_back(set);
}

bool Program::HasMatchingVariants(const dynamic_array<ShaderKeywordSet>& sets) const
{
    // Compares for exact equality; the scoring plays no part here.
    for (const ShaderKeywordSet& set : sets)
        if (Contains(m_KeywordSets, set))
            return true;
    return false;
}

void Program::RemoveVariants(const dynamic_array<ShaderKeywordSet>& sets)
{
    // The cache holds plain pointers to sub-programs, so it is emptied before any of them is
    // handed away.
    m_Cache.clear();
    for (const ShaderKeywordSet& set : sets)
    {
        for (size_t i = 0; i < m_SubPrograms.size();)
        {
            if (m_KeywordSets[i] != set)
            {
                ++i;
                continue;
            }
            HandSubProgramToDevice(m_SubPrograms[i]);
            // The last entry fills the gap in both arrays, and i stays put so that the moved entry
            // is tested too. Removing A from A, B, A gives A, B, then B. The order changes, which
            // can decide later ties in the search differently.
            m_SubPrograms[i] = m_SubPrograms.back();
            m_KeywordSets[i] = m_KeywordSets.back();
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
    }
}
} // namespace Lumaq
