#pragma once
// The package asset of procedural materials: the compiled graph bytes of a
// package, shared (counted) with every material record that uses it, and the
// linked graphs stored in it for reuse by prototype name.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <atomic>
#include <map>
#include <set>

struct SharedBinaryData;

// Any thread may change the count; the linked graphs and the push marks are
// the procedural worker's, while it links.
struct SubstanceArchiveData
{
    typedef std::map<core::string, SharedBinaryData*, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, SharedBinaryData*>, kMemSubstanceId>>
        LinkedGraphs;

    MemLabelId label = kMemSubstance;
    std::atomic<int32_t> count{1};
    LinkedGraphs linkedGraphs;
    dynamic_array<uint8_t> packageBytes{kMemSubstance};
    bool pushed = false;
    std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemSubstanceId>> pushedNames;

    static SubstanceArchiveData* Create(const uint8_t* bytes, size_t size);
    void Retain() { count.fetch_add(1); }
    void Release();
    // False (with a warning) when the name already has a graph or the copy fails.
    bool SaveLinkedBinaryData(const core::string& name, const unsigned char* bytes, int size);
    // The graph stored under the name, null when none.
    SharedBinaryData* FindLinkedBinaryData(const core::string& name) const;
};

class SubstanceArchive : public NamedObject
{
    VORLA_DECLARE_OBJECT(SubstanceArchive, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(SubstanceArchive)
public:
    // Replaces the package bytes (the records already sharing the old data keep it).
    void SetPackageBytes(const uint8_t* bytes, size_t size);
    // Never null once constructed.
    SubstanceArchiveData* GetArchiveData() const { return m_Data; }

private:
    SubstanceArchiveData* m_Data;
};

void RegisterClass_SubstanceArchive();
