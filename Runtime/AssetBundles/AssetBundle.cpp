#include "Runtime/AssetBundles/AssetBundle.h"

const char* const AssetBundle::kAssetBundleRootPath = "archive:/";

namespace
{
core::string NormalizePath(const core::string& path, bool casePreserving)
{
    core::string result = path;
    for (size_t i = 0; i < result.size(); ++i)
    {
        char c = result[i];
        if (c == '\\')
            c = '/';
        else if (!casePreserving && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        result[i] = c;
    }
    return result;
}
}

AssetBundle::Range AssetBundle::GetPathRange(const core::string& path) const
{
    core::string key = NormalizePath(path, m_IsCasePreserving);
    Range range = m_Container.equal_range(key);
    if (range.first != range.second || key.find('/') != core::string::npos)
        return range;
    range = m_NameOnlyContainer.equal_range(key);
    if (range.first != range.second)
        return range;
    return m_NameOnlyContainerSecondary.equal_range(key);
}

bool AssetBundle::GetPreloadData(int32_t instanceID, dynamic_array<int32_t>& out) const
{
    auto found = m_AssetLookup.find(instanceID);
    if (found == m_AssetLookup.end())
        return false;
    const AssetInfo& info = *found->second;
    for (int32_t i = 0; i < info.preloadSize; ++i)
    {
        int32_t index = info.preloadIndex + i;
        if (index >= 0 && static_cast<size_t>(index) < m_PreloadTable.size())
            out.push_back(m_PreloadTable[index]);
    }
    return true;
}

bool AssetBundle::GetSceneHash(const core::string& scenePath, core::string& outName) const
{
    auto found = m_SceneHashes.find(scenePath);
    if (found == m_SceneHashes.end())
        return false;
    outName = found->second;
    return true;
}

void AssetBundle::AddAsset(const core::string& path, const AssetInfo& info)
{
    m_Container.insert(std::make_pair(path, info));
    RebuildAssetLookup();
}

void AssetBundle::RebuildAssetLookup()
{
    m_AssetLookup.clear();
    for (const AssetMap* map : {&m_Container, &m_NameOnlyContainer, &m_NameOnlyContainerSecondary})
        for (const auto& entry : *map)
            m_AssetLookup.insert(std::make_pair(entry.second.asset.GetInstanceID(), &entry.second));
}
