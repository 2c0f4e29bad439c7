/*
 * Gives each keyword name a dense index in order of registration and converts between
 * space-separated text, lists of names and 256-bit sets. The registry is one map from name to
 * index behind a reader-writer spin lock, and it owns its key strings until Cleanup. Text comes in
 * through StringToKeywordSet, which registers each piece with Create; sets go out through
 * GetKeywordName, a byte-order sort and the join in KeywordSetToStringDontSort.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/RepeatingLogMessage.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderHash.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

namespace
{
// Byte order, case-sensitive.
struct StrCmpLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
// The keys are raw pointers compared by content. Each is a heap copy from CopyName, so a caller's
// buffer may go away after Create.
typedef std::map<const char*, int, StrCmpLess, stl_allocator<std::pair<const char* const, int>, kMemShaderId>> KeywordMap;

KeywordMap* s_KeywordMap = nullptr;
int s_RegistryGeneration = 0;
ReadWriteSpinLock s_KeywordMapLock;

// The order is the numbering: Initialize registers these first, so entry i gets index i and must
// match BuiltinShaderKeyword. SHADOWS_DEPTH is the sixth entry and has index 5; a name inserted
// before it would shift every later index.
const char* const kBuiltinKeywords[kBuiltinKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
    "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE", "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED", "DYNAMICLIGHTMAP_ON", "LIGHTMAP_SHADOW_MIXING", "SHADOWS_SHADOWMASK", "LIGHTPROBE_SH",
    "FOG_LINEAR", "FOG_EXP", "FOG_EXP2", "_EMISSION", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "VORLA_HDR_ON",
    "LOD_FADE_PERCENTAGE", "LOD_FADE_CROSSFADE", "INSTANCING_ON", "PROCEDURAL_INSTANCING_ON",
    "VORLA_SINGLE_PASS_STEREO", "ETC1_EXTERNAL_ALPHA", "STEREO_INSTANCING_ON", "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION"};

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VORLA_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Under the lock; the caller releases it afterwards.
void ReportKeywordOverflow(const char* name)
{
    core::string message = Format("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
                                  "You will have to delete some shaders or make them use less keywords.\n"
                                  "Keywords used in project now:",
                                  int(kMaxShaderKeywords), name);
    for (const auto& entry : *s_KeywordMap)
    {
        message.append(" ");
        message.append(entry.first);
    }
    LogRepeatingStringWithFlags(message, kLogMessageFlagError);
}
} // namespace

int ShaderKeywordSet::CountEnabled() const
{
    return std::popcount(m_Bits[0]) + std::popcount(m_Bits[1]) + std::popcount(m_Bits[2]) + std::popcount(m_Bits[3]);
}

uint32_t ShaderKeywordSet::Hash() const
{
    return ShaderHash(m_Bits, sizeof(m_Bits));
}

namespace keywords
{
void Initialize()
{
    if (s_KeywordMap != nullptr)
        return;
    // The pointer is set before the loop because Create calls Initialize while it is null.
    s_KeywordMap = VORLA_NEW(KeywordMap, kMemShader)();
    for (const char* name : kBuiltinKeywords)
        Create(name);
}

void Cleanup()
{
    if (s_KeywordMap == nullptr)
        return;
    // The map frees its nodes but not the strings its keys point to, so these go first. No lookup
    // may come between, as comparing would read freed names.
    for (auto& entry : *s_KeywordMap)
        VORLA_FREE(kMemShader, const_cast<char*>(entry.first));
    VORLA_DELETE(s_KeywordMap, kMemShader);
    ++s_RegistryGeneration;
}

int GetRegistryGeneration()
{
    return s_RegistryGeneration;
}

int Create(const char* name)
{
    if (s_KeywordMap == nullptr)
        Initialize();
    {
        // A known name needs only the shared lock, so concurrent lookups do not block each other.
        AutoReadLockT lock(s_KeywordMapLock);
        KeywordMap::const_iterator found = s_KeywordMap->find(name);
        if (found != s_KeywordMap->end())
            return found->second;
        // With 256 entries the indices 0 to 255 are taken. A further name is not stored and gets
        // 255, the index the last registered keyword already has.
        if (s_KeywordMap->size() >= kMaxShaderKeywords)
        {
            ReportKeywordOverflow(name);
            return kMaxShaderKeywords - 1;
        }
    }
    // The copy is made between the two locks, so no allocation for it happens while the spin lock
    // is held.
    char* copy = CopyName(name);
    AutoWriteLockT lock(s_KeywordMapLock);
    // Another thread may have registered the same name, or taken the last index, after the read
    // lock was released. Both tests are therefore repeated under the write lock, and the unneeded
    // copy is freed.
    KeywordMap::const_iterator found = s_KeywordMap->find(copy);
    if (found != s_KeywordMap->end())
    {
        VORLA_FREE(kMemShader, copy);
        return found->second;
    }
    if (s_KeywordMap->size() >= kMaxShaderKeywords)
    {
        VORLA_FREE(kMemShader, copy);
        ReportKeywordOverflow(name);
        return kMaxShaderKeywords - 1;
    }
    // Entries are not removed one by one, so the size is the next unused index.
    const int index = int(s_KeywordMap->size());
    s_KeywordMap->emplace(copy, index);
    return index;
}

const char* GetKeywordName(int index)
{
    if (s_KeywordMap == nullptr)
        return "";
    AutoReadLockT lock(s_KeywordMapLock);
    // The map is ordered by name, so finding an index is a linear walk. The returned pointer is
    // the map's own key and stays valid until Cleanup.
    for (const auto& entry : *s_KeywordMap)
    {
        if (entry.second == index)
            return entry.first;
    }
    return "";
}

int GetKeywordCount()
{
    if (s_KeywordMap == nullptr)
        return 0;
    AutoReadLockT lock(s_KeywordMapLock);
    return int(s_KeywordMap->size());
}

void StringToKeywordSet(const core::string& text, ShaderKeywordSet& set)
{
    set.Reset();
    const size_t length = text.size();
    enum { kStackLength = 1998 };
    char stack[kStackLength + 1];
    // A piece is never longer than the whole text, so one buffer of the text's length plus a
    // terminator serves every piece. Texts of up to 1998 characters stay on the stack.
    char* scratch = length <= kStackLength ? stack : static_cast<char*>(VORLA_MALLOC(kMemTempAlloc, length + 1));
    const char* chars = text.c_str();
    size_t start = 0;
    // For "SPOT" the first piece ends at 4 and start becomes 5, past the length, which ends the
    // loop. An empty text makes one round with an empty piece and leaves the set empty.
    while (start <= length)
    {
        size_t end = start;
        while (end < length && chars[end] != ' ')
            ++end;
        if (end > start)
        {
            std::memcpy(scratch, chars + start, end - start);
            scratch[end - start] = '\0';
            set.Enable(Create(scratch));
        }
        start = end + 1;
    }
    if (scratch != stack)
        VORLA_FREE(kMemTempAlloc, scratch);
}

void KeywordSetToKeywordNames(const ShaderKeywordSet& set, dynamic_array<core::string>& names)
{
    names.clear();
    names.reserve(size_t(set.CountEnabled()));
    for (int i = 0; i < kMaxShaderKeywords; ++i)
    {
        // A set bit without a registered keyword adds an empty string. It sorts to the front, and
        // the join drops it.
        if (set.IsEnabled(i))
            names.push_back(core::string(GetKeywordName(i)));
    }
    std::sort(names.begin(), names.end());
}

void KeywordSetToString(const ShaderKeywordSet& set, core::string& text)
{
    dynamic_array<core::string> names(kMemTempAlloc);
    KeywordSetToKeywordNames(set, names);
    KeywordSetToStringDontSort(names, text);
}

void KeywordNamesToString(const dynamic_array<core::string>& names, core::string& text)
{
    dynamic_array<core::string> sorted(kMemTempAlloc);
    sorted.assign(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    KeywordSetToStringDontSort(sorted, text);
}
} // namespace keywords

void KeywordSetToStringDontSort(const dynamic_array<core::string>& names, core::string& text)
{
    text.clear();
    size_t total = 0;
    for (const core::string& name : names)
        total += name.size() + 1;
    text.reserve(total);
    for (const core::string& name : names)
    {
        if (name.empty())
            continue;
        // Testing the text instead of the position keeps a skipped empty name at the front from
        // leaving a leading space.
        if (!text.empty())
            text.append(" ");
        text.append(name);
    }
}
