#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/AssetBundles/AssetBundleManager.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <algorithm>
#include <cstring>

namespace
{
core::string ToLowerPath(const core::string& path)
{
    core::string lower = path;
    for (size_t i = 0; i < lower.size(); ++i)
        if (lower[i] >= 'A' && lower[i] <= 'Z')
            lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    return lower;
}

// The type of the object in memory, else the one its file records.
bool IsScriptDependency(int32_t instanceID)
{
    const Object* object = Object::IDToPointer(instanceID);
    PersistentManager* pm = GetPersistentManagerPtr();
    const Vorla::Type* type = object != nullptr ? object->GetType()
                              : pm != nullptr  ? pm->GetSerializedType(instanceID)
                                               : nullptr;
    return type != nullptr && std::strcmp(type->GetName(), "MonoScript") == 0;
}
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

ResourceManager::~ResourceManager()
{
}

template<class TransferFunction>
void ResourceManager::Dependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(object, "m_Object");
    transfer.Transfer(dependencies, "m_Dependencies");
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading())
        SortDependencies();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

void ResourceManager::SortDependencies()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b) {
        return a.object.GetInstanceID() < b.object.GetInstanceID();
    });
}

void ResourceManager::AddDependency(const Dependency& dependency)
{
    m_DependentAssets.push_back(dependency);
    SortDependencies();
}

ResourceManager::Range ResourceManager::GetPathRange(const core::string& path)
{
    return m_Container.equal_range(ToLowerPath(path));
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::set<int32_t> scriptsVisited;
    PreloadDependencies(instanceID, scriptsVisited, true);
    std::set<int32_t> visited;
    PreloadDependencies(instanceID, visited, false);
}

void ResourceManager::PreloadDependencies(int32_t instanceID, std::set<int32_t>& visited, bool scriptsOnly)
{
    if (visited.count(instanceID) != 0)
        return;
    auto found = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                                  [](const Dependency& d, int32_t id) { return d.object.GetInstanceID() < id; });
    if (found == m_DependentAssets.end() || found->object.GetInstanceID() != instanceID)
        return;
    visited.insert(instanceID);
    // The entry may move while dependencies load; work on a copy.
    std::vector<PPtr<Object>> dependencies = found->dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        int32_t id = dependency.GetInstanceID();
        if (!scriptsOnly || IsScriptDependency(id))
            InstanceIDToObject(id);
        PreloadDependencies(id, visited, scriptsOnly);
    }
}

ResourceManager& GetResourceManager()
{
    return static_cast<ResourceManager&>(GetManagerFromContext(kResourceManager));
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetManagerPtrFromContext(kResourceManager));
}

static const HasNoReferencesAttribute s_NoReferences;
static const ConstVariantRef s_ResourceManagerAttributes[] = {{TypeOf<HasNoReferencesAttribute>(), &s_NoReferences}};
VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(ResourceManager, 147, "", kNoClassCallbacks, s_ResourceManagerAttributes)
