/*
 * Turns shader property names into integer ids and back. Init finds or creates the id in a map
 * keyed by text, and GetName goes the other way through an array whose position is the id, or
 * through the built-in tables when the top bits carry a tag. Until StaticInitialize creates the
 * map, Init only records the object's address and text, and InitQueuedNames replays those records
 * afterwards. One read-write lock guards the map, the array and the next free id.
 */
#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <cstring>
#include <map>

namespace
{
// Orders keys by their characters; comparing the pointers would give equal texts at different
// addresses different ids.
struct StrCmpLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
typedef std::map<const char*, int32_t, StrCmpLess, stl_allocator<std::pair<const char* const, int32_t>, kMemShaderId>> PropertyMap;

PropertyMap* gFastPropertyMap = nullptr;
// The array borrows the string copies that the map's keys own, so clean-up frees them through the
// map alone.
dynamic_array<const char*>* gFastPropertyIndexArray = nullptr;
int32_t gFastPropertyFreeIndex = 0;
ReadWriteSpinLock gFastPropertyMapLock;

// Names initialised before the registry exists. All plain data, zero before
// any constructor runs, so static objects of any unit may queue here.
struct QueuedName
{
    Lumaq::FastPropertyName* name;
    const char* text;
};
enum { kMaxStaticInitializedProperties = 500 };
QueuedName gStaticInitializedFastProperties[kMaxStaticInitializedProperties];
int gStaticFastPropertyCount;
// Beyond the fixed table: a heap list, so no queued name is lost.
QueuedName* gOverflowProperties;
int gOverflowCount;
int gOverflowCapacity;

void QueueName(Lumaq::FastPropertyName* name, const char* text)
{
    if (gStaticFastPropertyCount < kMaxStaticInitializedProperties)
    {
        gStaticInitializedFastProperties[gStaticFastPropertyCount++] = QueuedName{name, text};
        return;
    }
    if (gOverflowCount == gOverflowCapacity)
    {
        gOverflowCapacity = gOverflowCapacity == 0 ? 64 : gOverflowCapacity * 2;
        gOverflowProperties = static_cast<QueuedName*>(
            VORLA_REALLOC(kMemShader, gOverflowProperties, sizeof(QueuedName) * size_t(gOverflowCapacity)));
    }
    gOverflowProperties[gOverflowCount++] = QueuedName{name, text};
}

// The map must already exist, or Init would put each name straight back into the queue. The fixed
// table goes first because it filled first, which keeps ids in construction order.
void InitQueuedNames()
{
    for (int i = 0; i < gStaticFastPropertyCount; ++i)
        gStaticInitializedFastProperties[i].name->Init(gStaticInitializedFastProperties[i].text);
    gStaticFastPropertyCount = 0;
    for (int i = 0; i < gOverflowCount; ++i)
        gOverflowProperties[i].name->Init(gOverflowProperties[i].text);
    if (gOverflowProperties != nullptr)
        VORLA_FREE(kMemShader, gOverflowProperties);
    gOverflowProperties = nullptr;
    gOverflowCount = 0;
    gOverflowCapacity = 0;
}

RegisterRuntimeInitializeAndCleanup s_CommonPropertyNamesRegistration(&Lumaq::CommonPropertyNames::StaticInitialize,
                                                                      &Lumaq::CommonPropertyNames::StaticCleanup, 0);
} // namespace

namespace Lumaq
{
void FastPropertyName::Init(const char* name)
{
    if (gFastPropertyMap == nullptr)
    {
        QueueName(this, name);
        return;
    }
    if (std::strcmp(name, "<noninit>") == 0)
    {
        index = -1;
        return;
    }
    {
        // The braces end the read lock before the write lock is requested; a thread still holding
        // it could wait on itself.
        AutoReadLockT lock(gFastPropertyMapLock);
        PropertyMap::const_iterator found = gFastPropertyMap->find(name);
        if (found != gFastPropertyMap->end())
        {
            index = found->second;
            return;
        }
    }
    int builtin = -1;
    int32_t id = -1;
    // Vector built-in 3 becomes 0x40000003, which GetName splits back into tag 0x40000000 and
    // index 3.
    if (IsVectorBuiltinParam(name, &builtin))
        id = builtin | kBuiltinVectorNameBit;
    else if (IsMatrixBuiltinParam(name, &builtin))
        id = builtin | kBuiltinMatrixNameBit;
    else if (IsTexEnvBuiltinParam(name, &builtin))
        id = builtin | kBuiltinTexEnvNameBits;
    const bool isBuiltin = id != -1;

    // The registry needs its own copy because the caller's text may not last. Allocating before
    // the write lock keeps the locked section short.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(VORLA_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);

    AutoWriteLockT lock(gFastPropertyMapLock);
    if (!isBuiltin)
        id = gFastPropertyFreeIndex++;
    // Another thread may have registered the same text between the two locks. Then emplace adds
    // nothing, and the branch below frees the copy, returns the unused number and adopts the
    // existing id.
    std::pair<PropertyMap::iterator, bool> inserted = gFastPropertyMap->emplace(copy, id);
    if (inserted.second)
    {
        // Id and array slot advance together under the write lock, so the text for id n sits at
        // position n.
        if (!isBuiltin)
            gFastPropertyIndexArray->push_back(copy);
    }
    else
    {
        VORLA_FREE(kMemShader, copy);
        if (!isBuiltin)
            --gFastPropertyFreeIndex;
        id = inserted.first->second;
    }
    index = id;
}

void FastPropertyName::InitBy28BitHash(uint32_t hash)
{
    index = -1;
    if (gFastPropertyMap == nullptr)
        return;
    AutoReadLockT lock(gFastPropertyMapLock);
    // Hashes each registered name in turn, so the cost grows with the registry. If two names share
    // a hash, the one later in text order wins.
    for (const auto& entry : *gFastPropertyMap)
    {
        if (GenerateFastPropertyName28BitHash(entry.first) == hash)
            index = entry.second;
    }
}

const char* FastPropertyName::GetName() const
{
    // Has to precede the tag tests: -1 has both top bits set and would pass for a built-in
    // texture.
    if (index == -1)
        return "<noninit>";
    const uint32_t tag = uint32_t(index) & 0xC0000000u;
    if (tag == 0x80000000u)
        return GetBuiltinMatrixParamName(BuiltinIndex());
    if (tag == 0xC0000000u)
        return GetBuiltinTexEnvParamName(BuiltinIndex());
    if (tag == 0x40000000u)
        return GetBuiltinVectorParamName(BuiltinIndex());
    if (gFastPropertyIndexArray == nullptr)
        return "<noninit>";
    AutoReadLockT lock(gFastPropertyMapLock);
    if (size_t(index) < gFastPropertyIndexArray->size())
        return (*gFastPropertyIndexArray)[size_t(index)];
    return "<noninit>";
}

uint32_t GenerateFastPropertyName28BitHash(const char* name)
{
    return CRCDone(CRCFeed(CRCBegin(), name, std::strlen(name))) & 0x0FFFFFFFu;
}

bool IsPropertyNameRegistryInitialized()
{
    return gFastPropertyMap != nullptr;
}

namespace CommonPropertyNames
{
void StaticInitialize(void*)
{
    if (gFastPropertyMap != nullptr)
        return;
    // The built-in tables come first because Init consults them for each new name.
    InitializeBuiltinShaderParamNames();
    gFastPropertyMap = VORLA_NEW(PropertyMap, kMemShader)();
    gFastPropertyIndexArray = VORLA_NEW(dynamic_array<const char*>, kMemShader)(kMemShader);
    FastPropertyName empty;
    empty.Init("");
    InitQueuedNames();
}

void StaticCleanup(void*)
{
    if (gFastPropertyMap == nullptr)
        return;
    for (auto& entry : *gFastPropertyMap)
        VORLA_FREE(kMemShader, const_cast<char*>(entry.first));
    VORLA_DELETE(gFastPropertyMap, kMemShader);
    VORLA_DELETE(gFastPropertyIndexArray, kMemShader);
    gFastPropertyFreeIndex = 0;
    CleanupBuiltinShaderParamNames();
}
} // namespace CommonPropertyNames
} // namespace Lumaq
