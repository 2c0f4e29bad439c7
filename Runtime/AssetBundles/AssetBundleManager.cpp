#include "Runtime/AssetBundles/AssetBundleManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include <algorithm>
#include <cstring>

namespace
{
RuntimeStatic<AssetBundleManager> s_AssetBundleManager("AssetBundleManager", "AssetBundle", kMemManager, 16,
                                                       kRuntimeStaticCreateOnInitialize, 0);

bool IsInMemory(int32_t instanceID)
{
    LockObjectCreation();
    bool found = Object::IDToPointer(instanceID) != nullptr;
    UnlockObjectCreation();
    return found;
}

struct SearchEntry
{
    int32_t instanceID;
    const AssetBundle* bundle;
    const std::vector<ConstantString>* dependencies;
};

struct AutoReadLock
{
    AutoReadLock(ReadWriteLock& lock, bool alreadyLocked) : m_Lock(alreadyLocked ? nullptr : &lock)
    {
        if (m_Lock != nullptr)
            m_Lock->ReadLock();
    }
    ~AutoReadLock()
    {
        if (m_Lock != nullptr)
            m_Lock->ReadUnlock();
    }
    ReadWriteLock* m_Lock;
};

core::string LastComponentWithoutExtension(const core::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}
}

AssetBundleManager& GetAssetBundleManager()
{
    return *s_AssetBundleManager;
}

bool AssetBundleManager::ConstantStringLess::operator()(const ConstantString& a, const ConstantString& b) const
{
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

AssetBundleManager::AssetBundleManager() = default;
AssetBundleManager::~AssetBundleManager() = default;

void AssetBundleManager::CollectPreloadDataDependencies(const AssetBundle* bundle,
                                                        const std::vector<ConstantString>& dependencies,
                                                        dynamic_array<int32_t>& instanceIDs, bool scriptsOnly,
                                                        bool alreadyLocked)
{
    if (instanceIDs.empty() || (bundle != nullptr && bundle->m_IsCasePreserving))
        return;
    CollectPreloadDataRecursively(bundle, dependencies, instanceIDs, alreadyLocked);
    SortPreloadObjects(instanceIDs, scriptsOnly);
}

void AssetBundleManager::CollectPreloadDataRecursively(const AssetBundle* bundle,
                                                       const std::vector<ConstantString>& dependencies,
                                                       dynamic_array<int32_t>& instanceIDs, bool alreadyLocked)
{
    std::set<int32_t> visited;
    std::vector<SearchEntry> search;
    auto visit = [&](const dynamic_array<int32_t>& ids, const AssetBundle* from, const std::vector<ConstantString>* names) {
        for (int32_t id : ids)
        {
            if (!visited.insert(id).second)
                continue;
            if (!IsInMemory(id))
                search.push_back(SearchEntry{id, from, names});
        }
    };
    visit(instanceIDs, bundle, &dependencies);

    dynamic_array<int32_t> scratch(kMemTempAlloc);
    while (!search.empty())
    {
        SearchEntry entry = search.back();
        search.pop_back();
        const AssetBundle* found = CollectPreloadData(entry.instanceID, entry.bundle, *entry.dependencies, scratch, alreadyLocked);
        if (found != nullptr)
            visit(scratch, found, &found->m_Dependencies);
        scratch.clear();
    }

    instanceIDs.clear();
    for (int32_t id : visited)
        instanceIDs.push_back(id);
}

const AssetBundle* AssetBundleManager::CollectPreloadData(int32_t instanceID, const AssetBundle* bundle,
                                                          const std::vector<ConstantString>& dependencies,
                                                          dynamic_array<int32_t>& out, bool alreadyLocked)
{
    AutoReadLock lock(m_Lock, alreadyLocked);
    if (bundle != nullptr && bundle->GetPreloadData(instanceID, out))
        return bundle;
    for (const ConstantString& name : dependencies)
    {
        auto found = m_LoadedBundles.find(name);
        if (found != m_LoadedBundles.end() && found->second->GetPreloadData(instanceID, out))
            return found->second;
    }
    return nullptr;
}

const AssetBundle* AssetBundleManager::FindAssetBundleForObject(const Object& object)
{
    const int32_t instanceID = object.GetInstanceID();
    if (instanceID == 0)
        return nullptr;
    AutoReadLock lock(m_Lock, false);
    for (const auto& entry : m_LoadedBundles)
        if (entry.second != nullptr && entry.second->m_MainObject.GetInstanceID() == instanceID)
            return entry.second;
    return nullptr;
}

void AssetBundleManager::PopulatePreloadData(const dynamic_array<int32_t>& instanceIDs, dynamic_array<PreloadData>& out,
                                             bool scriptsOnly)
{
    dynamic_array<const Vorla::Type*> types(instanceIDs.size(), nullptr, kMemTempAlloc);
    dynamic_array<SerializedObjectIdentifier> identifiers(instanceIDs.size(), SerializedObjectIdentifier(), kMemTempAlloc);
    if (PersistentManager* pm = GetPersistentManagerPtr())
        pm->GetSerializedTypesAndIdentifiers(instanceIDs.data(), instanceIDs.size(), types, identifiers);
    for (size_t i = 0; i < instanceIDs.size(); ++i)
    {
        const bool isScript = types[i] != nullptr && std::strcmp(types[i]->GetName(), "MonoScript") == 0;
        if (scriptsOnly && !isScript)
            continue;
        out.push_back(PreloadData{instanceIDs[i], identifiers[i], isScript ? -1 : 0});
    }
}

void AssetBundleManager::SortPreloadObjects(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly)
{
    if (instanceIDs.empty())
        return;
    dynamic_array<PreloadData> records(kMemTempAlloc);
    PopulatePreloadData(instanceIDs, records, scriptsOnly);
    std::stable_sort(records.begin(), records.end(), [](const PreloadData& a, const PreloadData& b) {
        if (a.scriptFlag != b.scriptFlag)
            return a.scriptFlag < b.scriptFlag;
        if (a.identifier.serializedFileIndex != b.identifier.serializedFileIndex)
            return a.identifier.serializedFileIndex < b.identifier.serializedFileIndex;
        return a.identifier.localIdentifierInFile < b.identifier.localIdentifierInFile;
    });
    instanceIDs.clear();
    for (const PreloadData& record : records)
        instanceIDs.push_back(record.instanceID);
}

void AssetBundleManager::CollectPreloadObjectsFromAssetBundleLoadAssetOperations(dynamic_array<int32_t>& out)
{
    if (m_LoadAssetOperations.empty())
        return;
    std::set<int32_t> ids;
    {
        AutoReadLock lock(m_Lock, false);
        for (const auto& entry : m_LoadAssetOperations)
        {
            if (!entry.first->IsDone())
                continue;
            ids.insert(entry.first->m_PreloadAssets.begin(), entry.first->m_PreloadAssets.end());
            ids.insert(entry.first->m_PreloadDependencies.begin(), entry.first->m_PreloadDependencies.end());
        }
    }
    for (int32_t id : ids)
        out.push_back(id);
}

void AssetBundleManager::GetAssetBundleAndScenePathBySceneName(const core::string& sceneName, AssetBundle*& outBundle,
                                                               core::string& outScenePath)
{
    if (sceneName.find('/') == core::string::npos)
    {
        auto found = m_BundlesBySceneName.find(sceneName);
        if (found == m_BundlesBySceneName.end())
            return;
        outBundle = found->second;
        for (const auto& entry : found->second->m_Container)
        {
            core::string name = LastComponentWithoutExtension(entry.first);
            if (name.size() == sceneName.size() && StrICmp(name.c_str(), sceneName.c_str()) == 0)
            {
                outScenePath = entry.first;
                return;
            }
        }
        return;
    }

    core::string scenePath = sceneName;
    bool isAssetPath = BeginsWithCaseInsensitive(sceneName.c_str(), "Assets/") &&
                       EndsWithCaseInsensitive(sceneName.c_str(), sceneName.size(), ".vorla", 6);
    if (!isAssetPath)
        scenePath = BuildSettings::ConvertDisplayScenePathToScenePath(sceneName);
    auto found = m_BundlesByScenePath.find(scenePath);
    if (found == m_BundlesByScenePath.end())
        return;
    outScenePath = found->first;
    outBundle = found->second;
}

bool AssetBundleManager::GetAssetBundleScenePaths(const core::string& sceneName, core::string& outScenePath,
                                                  core::string& outSceneFile, core::string& outSharedAssetsFile)
{
    core::string root, sceneFile, sharedAssetsFile, scenePath;
    {
        AutoReadLock lock(m_Lock, false);
        AssetBundle* bundle = nullptr;
        GetAssetBundleAndScenePathBySceneName(sceneName, bundle, scenePath);
        if (bundle == nullptr || bundle->m_ArchiveStorage == nullptr || !bundle->m_ArchiveStorage->IsDirectoryRead() ||
            bundle->m_ArchiveStorage->GetDirectoryInfo().nodes.empty())
            return false;
        const core::string& prefix = bundle->m_ArchiveStorage->GetKeyPrefix();
        root = AppendPathName(AssetBundle::kAssetBundleRootPath, prefix);
        core::string hash;
        if (bundle->GetSceneHash(scenePath, hash))
        {
            sceneFile = hash;
            sharedAssetsFile = prefix.empty() ? prefix : core::string(prefix.c_str(), prefix.size() - 1);
        }
        else
        {
            sceneFile = core::string("BuildPlayer-") + LastComponentWithoutExtension(sceneName);
            sharedAssetsFile = sceneFile;
        }
    }
    outScenePath = scenePath;
    outSceneFile = AppendPathName(root, sceneFile);
    outSharedAssetsFile = AppendPathNameExtension(AppendPathName(root, sharedAssetsFile), "sharedAssets");
    return true;
}

void AssetBundleManager::AddAssetBundle(const char* name, AssetBundle* bundle)
{
    AutoWriteLockT lock(m_Lock);
    m_LoadedBundles.find_or_insert(ConstantString(name, kMemManager)) = bundle;
}

void AssetBundleManager::RemoveAssetBundle(const char* name)
{
    AutoWriteLockT lock(m_Lock);
    m_LoadedBundles.erase_one(ConstantString(name, kMemTempAlloc));
}

void AssetBundleManager::AddScene(const core::string& scenePath, AssetBundle* bundle)
{
    AutoWriteLockT lock(m_Lock);
    m_BundlesByScenePath[scenePath] = bundle;
    m_BundlesBySceneName[LastComponentWithoutExtension(scenePath)] = bundle;
}

void AssetBundleManager::AddLoadAssetOperation(AssetBundleLoadAssetOperation* operation)
{
    AutoWriteLockT lock(m_Lock);
    m_LoadAssetOperations[operation] = true;
}

void AssetBundleManager::RemoveLoadAssetOperation(AssetBundleLoadAssetOperation* operation)
{
    AutoWriteLockT lock(m_Lock);
    m_LoadAssetOperations.erase(operation);
}
