/*
 * Keeps the tag, layer and sorting layer names, answers lookups between names and IDs, and reads
 * and writes them. Construction, Reset and each read begin by restoring the built-in entries, and
 * a read then adds the stored ones on top. Lookups rely on two rules kept here: the first
 * registration of a name wins, and m_DefaultLayerIndex is the position of the sorting layer with
 * ID 0, from which sorting values are counted.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// With the tolerant reader a field counts only when the stored data has it.
template<class TransferFunction>
bool DidRead(TransferFunction& transfer)
{
    // The answer concerns the most recent transfer only, so ask right after the field in question
    // and before the next one.
    if constexpr (TransferFunction::IsSafeBinaryRead())
        return transfer.DidReadLastProperty();
    else
        return true;
}
} // namespace

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_SortingLayers(kMemDynamicArray), m_DefaultLayerIndex(0)
{
    RegisterDefaultTagsAndLayerMasks();
}

TagManager::~TagManager()
{
}

void TagManager::Reset()
{
    Super::Reset();
    RegisterDefaultTagsAndLayerMasks();
}

// Everything is emptied before registering, because the Register methods keep what is already
// there and would log each default as a duplicate on a second run.
void TagManager::RegisterDefaultTagsAndLayerMasks()
{
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultLayerIndex = 0;

    RegisterTag(kUntagged, "Untagged");
    RegisterTag(kRespawnTag, "Respawn");
    RegisterTag(kFinishTag, "Finish");
    RegisterTag(kEditorOnlyTag, "EditorOnly");
    RegisterTag(kMainCameraTag, "MainCamera");
    RegisterTag(kGameControllerTag, "GameController");
    RegisterTag(kPlayerTag, "Player");

    // Indices 3, 6 and 7 get no name here, so LayerToString gives an empty string for them.
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
    RegisterLayer(5, "UI");
}

// The two maps are filled independently. If user tag 20000 is also called "Player", the name still
// finds 6, yet 20000 still maps to "Player". Repeated empty names are not logged by the name
// check, since a stored list may hold several.
void TagManager::RegisterTag(uint32_t tag, const core::string& name)
{
    if (!m_StringToTag.insert(std::make_pair(name, tag)).second && !name.empty())
        LogString(("Default GameObject Tag: " + name + " already registered").c_str());
    if (!m_TagToString.insert(std::make_pair(tag, name)).second)
        LogString(("Default GameObject Tag for name: " + name + " already registered").c_str());
}

void TagManager::RegisterLayer(uint32_t index, const core::string& name)
{
    if (index >= kNumLayers)
        return;
    if (!m_StringToLayer.insert(std::make_pair(name, index)).second && !name.empty())
        LogString(("Default GameObject BitMask: " + name + " already registered").c_str());
    // An empty slot counts as free; a named one keeps its name.
    if (!m_LayerNames[index].empty())
    {
        LogString(("Default GameObject BitMask for name: " + name + " already registered").c_str());
        return;
    }
    m_LayerNames[index] = name;
}

int32_t TagManager::StringToTag(const core::string& name) const
{
    StringToTagMap::const_iterator found = m_StringToTag.find(name);
    return found != m_StringToTag.end() ? static_cast<int32_t>(found->second) : -1;
}

core::string TagManager::TagToString(uint32_t tag) const
{
    TagToStringMap::const_iterator found = m_TagToString.find(tag);
    return found != m_TagToString.end() ? found->second : core::string();
}

int32_t TagManager::StringToLayer(const core::string& name) const
{
    StringToTagMap::const_iterator found = m_StringToLayer.find(name);
    return found != m_StringToLayer.end() ? static_cast<int32_t>(found->second) : -1;
}

core::string TagManager::LayerToString(uint32_t index) const
{
    if (index >= kNumLayers)
    {
        ErrorString("Layer index out of bounds");
        return core::string();
    }
    return m_LayerNames[index];
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    // Values are relative to the default layer. With three layers and the default at position 1,
    // value -1 gives position 0 and value 1 gives position 2. The sum is 64-bit so that a value
    // near the int limits cannot overflow before the range test.
    const int64_t position = static_cast<int64_t>(value) + m_DefaultLayerIndex;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(position)].uniqueID;
}

// Inverse of GetSortingLayerUniqueIDFromValue for known IDs. An unknown ID gets the default
// layer's value; IsSortingLayerUniqueIDValid tells the two apart.
int TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i) - m_DefaultLayerIndex;
    }
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == uniqueID)
            return true;
    }
    return false;
}

void TagManager::AddDefaultLayerIfNeeded()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == 0)
            return;
    }
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    // Inserting in front moves the other layers up by one, so all of them get positive values.
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
    m_DefaultLayerIndex = 0;
}

void TagManager::ApplyStoredData(const dynamic_array<core::string>* tags, const dynamic_array<core::string>* layers,
                                 const dynamic_array<SortingLayerEntry>* sortingLayers)
{
    // Starting from the defaults means that a field missing from the stored data ends up with its
    // built-in entries, not with those held before the read.
    RegisterDefaultTagsAndLayerMasks();
    if (tags != nullptr)
    {
        // A tag's ID comes from its place in the list: the third stored tag becomes 20002. An
        // empty name still uses up an ID.
        for (size_t i = 0; i < tags->size(); ++i)
            RegisterTag(static_cast<uint32_t>(kFirstUserTag + i), (*tags)[i]);
    }
    if (layers != nullptr)
    {
        // Clamped to the 32 slots: a list of 40 names registers indices 8 to 31, and one of 8 or
        // fewer registers none.
        const size_t end = layers->size() < size_t(kNumLayers) ? layers->size() : size_t(kNumLayers);
        for (size_t i = kFirstUserLayer; i < end; ++i)
            RegisterLayer(static_cast<uint32_t>(i), (*layers)[i]);
    }
    // The stored list replaces the default one outright and may lack ID 0, so the default layer is
    // ensured next and its position searched for only after that.
    if (sortingLayers != nullptr)
        m_SortingLayers = *sortingLayers;
    AddDefaultLayerIfNeeded();
    m_DefaultLayerIndex = 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultLayerIndex = static_cast<int>(i);
            break;
        }
    }
}

void TagManager::GetStoredUserTags(dynamic_array<core::string>& tags, bool leaveOutEmpty) const
{
    tags.clear();
    // The map is ordered by ID, so starting at 20000 skips the built-in tags and yields the names
    // in ID order. Only names are returned: leaving out an empty 20001 puts the name of 20002
    // second in the list.
    for (TagToStringMap::const_iterator it = m_TagToString.lower_bound(kFirstUserTag);
         it != m_TagToString.end() && it->first <= kLastUserTag; ++it)
    {
        if (leaveOutEmpty && it->second.empty())
            continue;
        tags.push_back(it->second);
    }
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    dynamic_array<core::string> tags(kMemTempAlloc);
    dynamic_array<core::string> layers(kMemTempAlloc);
    dynamic_array<SortingLayerEntry> sortingLayers(kMemTempAlloc);
    // Filled when reading too: the version 1 branch below indexes all 32 elements, and a layer it
    // does not find keeps its present name.
    for (const core::string& name : m_LayerNames)
        layers.push_back(name);
    if constexpr (!TransferFunction::IsReading())
    {
        GetStoredUserTags(tags, (transfer.GetFlags() & kReadWriteFromSerializedFile) != 0);
        sortingLayers = m_SortingLayers;
    }

    transfer.Transfer(tags, "tags");
    const bool hasTags = DidRead(transfer);
    bool hasLayers = false;
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // Version 1 data holds one field per layer, such as "Builtin Layer 0" or "User Layer 8".
        // Finding a single one is enough to skip the "layers" array below.
        if (transfer.IsOldVersion(1))
        {
            for (int i = 0; i < kNumLayers; ++i)
            {
                const core::string name =
                    i < kFirstUserLayer ? Format("Builtin Layer %d", i) : Format("User Layer %d", i);
                transfer.Transfer(layers[i], name.c_str());
                hasLayers = hasLayers || DidRead(transfer);
            }
        }
    }
    if (!hasLayers)
    {
        transfer.Transfer(layers, "layers");
        hasLayers = DidRead(transfer);
    }
    transfer.Transfer(sortingLayers, "m_SortingLayers");
    const bool hasSortingLayers = DidRead(transfer);

    if constexpr (TransferFunction::IsReading())
        ApplyStoredData(hasTags ? &tags : nullptr, hasLayers ? &layers : nullptr,
                        hasSortingLayers ? &sortingLayers : nullptr);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(TagManager)

TagManager& GetTagManager()
{
    return static_cast<TagManager&>(GetManagerFromContext(kTagManager));
}

TagManager* GetTagManagerPtr()
{
    return static_cast<TagManager*>(GetManagerPtrFromContext(kTagManager));
}

// The type record keeps a pointer to this array, and the array one to the value, so both must be
// static.
static const HasNoReferencesAttribute s_NoReferences;
static const ConstVariantRef s_TagManagerAttributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(TagManager, 78, "", kNoClassCallbacks, s_TagManagerAttributes)
