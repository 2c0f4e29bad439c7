#pragma once
// The tag manager: names of game-object tags, the 32 layers and the sorting
// layers that renderers and canvases draw by. A global manager in context
// slot 2, loaded from the global managers file. Main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Core/String.h"

#include <cstdint>
#include <functional>
#include <map>

struct SortingLayerEntry
{
    DECLARE_SERIALIZE(SortingLayerEntry)
    core::string name;
    uint32_t uniqueID = 0;
};

template<class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(uniqueID, "uniqueID");
    transfer.Align();
}

enum
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kNumLayers = 32,
    kFirstUserLayer = 8,
};

class TagManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(TagManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(TagManager)
public:
    typedef std::map<core::string, uint32_t, std::less<core::string>,
                     stl_allocator<std::pair<const core::string, uint32_t>, kMemResourceId>>
        StringToTagMap;
    typedef std::map<uint32_t, core::string, std::less<uint32_t>,
                     stl_allocator<std::pair<const uint32_t, core::string>, kMemResourceId>>
        TagToStringMap;

    void Reset() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    void RegisterDefaultTagsAndLayerMasks();
    // The first registration of a name or an ID stays; duplicates are logged.
    void RegisterTag(uint32_t tag, const core::string& name);
    void RegisterLayer(uint32_t index, const core::string& name);

    // -1 when the name is not a tag.
    int32_t StringToTag(const core::string& name) const;
    // Empty when the ID names no tag.
    core::string TagToString(uint32_t tag) const;
    // -1 when the name is not a layer.
    int32_t StringToLayer(const core::string& name) const;
    // An index of 32 or more logs "Layer index out of bounds" and gives "".
    core::string LayerToString(uint32_t index) const;

    int GetSortingLayerCount() const { return static_cast<int>(m_SortingLayers.size()); }
    const SortingLayerEntry& GetSortingLayer(int position) const { return m_SortingLayers[position]; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultLayerIndex; }
    // 0 when value + default position is outside the array.
    uint32_t GetSortingLayerUniqueIDFromValue(int value) const;
    // Position minus the default position; 0 for ID 0 and for unknown IDs.
    int GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    void AddDefaultLayerIfNeeded();

    // What a read does with the stored fields; null for a field the stored
    // data does not have. Stored names of layers 0 to 7 are ignored.
    void ApplyStoredData(const dynamic_array<core::string>* tags, const dynamic_array<core::string>* layers,
                         const dynamic_array<SortingLayerEntry>* sortingLayers);
    // The user tags in ID order as a write stores them; empty names are left
    // out when writing a serialized file.
    void GetStoredUserTags(dynamic_array<core::string>& tags, bool leaveOutEmpty) const;

private:
    StringToTagMap m_StringToTag;
    TagToStringMap m_TagToString;
    StringToTagMap m_StringToLayer;
    core::string m_LayerNames[kNumLayers];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int m_DefaultLayerIndex;
};

// Context slot 2; null before the global managers are loaded.
TagManager& GetTagManager();
TagManager* GetTagManagerPtr();

void RegisterClass_TagManager();
