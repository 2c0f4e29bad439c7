#pragma once
// What the loading code reads of an asset bundle: its container of assets with
// their preload ranges, the preload table, its scenes and its dependencies.
// Bundles are filled by whoever registers them with the manager.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/ConstantString.h"
#include "Runtime/Core/String.h"

#include <map>
#include <vector>

class ArchiveStorageReader;

class AssetBundle
{
public:
    struct AssetInfo
    {
        int32_t preloadIndex = 0;
        int32_t preloadSize = 0;
        PPtr<Object> asset;
    };
    typedef std::multimap<core::string, AssetInfo> AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> Range;

    static const char* const kAssetBundleRootPath;

    // Backslashes become slashes and, unless paths are case-preserving, the
    // path is lower-cased; a name without a directory also searches the
    // name-only maps.
    Range GetPathRange(const core::string& path) const;
    // Appends the asset's preload range; false when the bundle has no such asset.
    bool GetPreloadData(int32_t instanceID, dynamic_array<int32_t>& out) const;
    bool GetSceneHash(const core::string& scenePath, core::string& outName) const;

    // Adds an asset to the container and the lookup.
    void AddAsset(const core::string& path, const AssetInfo& info);
    void RebuildAssetLookup();

    dynamic_array<int32_t> m_PreloadTable;
    AssetMap m_Container;
    AssetMap m_NameOnlyContainer;
    AssetMap m_NameOnlyContainerSecondary;
    core::hash_map<int32_t, const AssetInfo*> m_AssetLookup;
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    std::vector<ConstantString> m_Dependencies;
    // The object that stands for the bundle in its files: what a scene load
    // meets at the preload slot of a shared-assets file the bundle holds.
    PPtr<Object> m_MainObject;
    bool m_IsCasePreserving = false;
    core::hash_map<core::string, core::string> m_SceneHashes;
};
