#pragma once
// Shader keywords: one process-wide registry gives every keyword name a
// fixed index below 256; sets of keywords are 256-bit values. Create and
// GetKeywordName may run on any thread; Initialize and Cleanup run in the
// ordered start-up and clean-up, when nothing else uses the registry.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>
#include <cstring>

enum { kMaxShaderKeywords = 256 };

// Keyword i is bit (i mod 64) of word (i div 64). A plain value.
struct ShaderKeywordSet
{
    uint64_t m_Bits[4] = {0, 0, 0, 0};

    void Enable(int index) { m_Bits[index >> 6] |= uint64_t(1) << (index & 63); }
    void Disable(int index) { m_Bits[index >> 6] &= ~(uint64_t(1) << (index & 63)); }
    bool IsEnabled(int index) const { return (m_Bits[index >> 6] >> (index & 63)) & 1; }
    void Reset() { m_Bits[0] = m_Bits[1] = m_Bits[2] = m_Bits[3] = 0; }
    bool IsEmpty() const { return (m_Bits[0] | m_Bits[1] | m_Bits[2] | m_Bits[3]) == 0; }
    int CountEnabled() const;
    ShaderKeywordSet& operator|=(const ShaderKeywordSet& o)
    {
        for (int i = 0; i < 4; ++i)
            m_Bits[i] |= o.m_Bits[i];
        return *this;
    }
    bool operator==(const ShaderKeywordSet& o) const
    {
        return ((m_Bits[0] ^ o.m_Bits[0]) | (m_Bits[1] ^ o.m_Bits[1]) | (m_Bits[2] ^ o.m_Bits[2]) |
                (m_Bits[3] ^ o.m_Bits[3])) == 0;
    }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }
    // XXH32 of the 32 bytes with the shader layer's seed.
    uint32_t Hash() const;
};

// Indices of the built-in keywords that render code sets by number.
enum BuiltinShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
    kKeywordEmission = 20,
    kKeywordHDROn = 23,
    kKeywordLodFadePercentage = 24,
    kKeywordLodFadeCrossfade = 25,
    kKeywordInstancingOn = 26,
    kKeywordSinglePassStereo = 28,
    kKeywordStereoInstancingOn = 30,
    kKeywordStereoMultiviewOn = 31,
    kKeywordEditorVisualization = 32,
    kBuiltinKeywordCount = 33,
};

namespace keywords
{
// Creates the registry with the built-in keywords first; nothing when it exists.
void Initialize();
void Cleanup();
// The index of a name, registered on first use. Beyond 256 keywords: 255,
// with an error logged once per text.
int Create(const char* name);
// "" when no keyword has the index.
const char* GetKeywordName(int index);
// Only the space separates; empty pieces are skipped.
void StringToKeywordSet(const core::string& text, ShaderKeywordSet& set);
// The names of the set bits, sorted by bytes.
void KeywordSetToKeywordNames(const ShaderKeywordSet& set, dynamic_array<core::string>& names);
// The sorted names joined by single spaces.
void KeywordSetToString(const ShaderKeywordSet& set, core::string& text);
void KeywordNamesToString(const dynamic_array<core::string>& names, core::string& text);
// The number of registered keywords.
int GetKeywordCount();
// Changes with each Cleanup: an index kept from an older registry may name
// another keyword now.
int GetRegistryGeneration();
} // namespace keywords

// Joins the names in list order by single spaces; empty names leave no trace.
void KeywordSetToStringDontSort(const dynamic_array<core::string>& names, core::string& text);
