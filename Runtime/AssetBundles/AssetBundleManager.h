#pragma once
// Registry of loaded asset bundles and their scenes, and the place where a
// scene's preload list is completed and put into loading order (scripts
// first, then file order). Queries take the read lock and may run on the
// preload thread and the main thread at once; registration takes the write lock.

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/ReadWriteLock.h"

#include <set>

namespace Vorla { class Type; }

// A bundle's asset load whose objects the unused-asset collection keeps.
class AssetBundleLoadAssetOperation
{
public:
    virtual ~AssetBundleLoadAssetOperation() {}
    virtual bool IsDone() = 0;
    dynamic_array<int32_t> m_PreloadAssets;
    dynamic_array<int32_t> m_PreloadDependencies;
};

class AssetBundleManager
{
public:
    struct PreloadData
    {
        int32_t instanceID;
        SerializedObjectIdentifier identifier;
        int32_t scriptFlag;
    };

    AssetBundleManager();
    ~AssetBundleManager();

    void CollectPreloadDataDependencies(const AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                        dynamic_array<int32_t>& instanceIDs, bool scriptsOnly, bool alreadyLocked);
    void CollectPreloadDataRecursively(const AssetBundle* bundle, const std::vector<ConstantString>& dependencies,
                                       dynamic_array<int32_t>& instanceIDs, bool alreadyLocked);
    // The bundle that yielded the preload data, or null.
    const AssetBundle* CollectPreloadData(int32_t instanceID, const AssetBundle* bundle,
                                          const std::vector<ConstantString>& dependencies,
                                          dynamic_array<int32_t>& out, bool alreadyLocked);
    void SortPreloadObjects(dynamic_array<int32_t>& instanceIDs, bool scriptsOnly);
    void PopulatePreloadData(const dynamic_array<int32_t>& instanceIDs, dynamic_array<PreloadData>& out, bool scriptsOnly);

    void CollectPreloadObjectsFromAssetBundleLoadAssetOperations(dynamic_array<int32_t>& out);

    // The loaded bundle the object stands for, or null (read lock).
    const AssetBundle* FindAssetBundleForObject(const Object& object);

    bool GetAssetBundleScenePaths(const core::string& sceneName, core::string& outScenePath,
                                  core::string& outSceneFile, core::string& outSharedAssetsFile);
    void GetAssetBundleAndScenePathBySceneName(const core::string& sceneName, AssetBundle*& outBundle,
                                               core::string& outScenePath);

    // Registration (write lock).
    void AddAssetBundle(const char* name, AssetBundle* bundle);
    void RemoveAssetBundle(const char* name);
    void AddScene(const core::string& scenePath, AssetBundle* bundle);
    void AddLoadAssetOperation(AssetBundleLoadAssetOperation* operation);
    void RemoveLoadAssetOperation(AssetBundleLoadAssetOperation* operation);

private:
    struct ConstantStringLess
    {
        bool operator()(const ConstantString& a, const ConstantString& b) const;
    };

    ReadWriteLock m_Lock;
    vector_map<ConstantString, AssetBundle*, ConstantStringLess> m_LoadedBundles;
    core::hash_map<AssetBundleLoadAssetOperation*, bool> m_LoadAssetOperations;
    core::hash_map<core::string, AssetBundle*> m_BundlesByScenePath;
    core::hash_map<core::string, AssetBundle*> m_BundlesBySceneName;
};

AssetBundleManager& GetAssetBundleManager();
