#include "Runtime/Graphics/EnlightenSceneMapping.h"

int FindSceneIndex(const dynamic_array<SceneRange>& ranges, int sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].sceneHandle == sceneHandle)
            return int(i);
    return -1;
}

void EnlightenSceneMapping::SetSceneHandle(int sceneHandle)
{
    m_SceneRanges.clear();
    if (m_Systems.empty() && m_Probesets.empty())
        return;
    SceneRange range;
    range.sceneHandle = sceneHandle;
    range.firstCount = int(m_Systems.size());
    range.secondCount = int(m_Probesets.size());
    m_SceneRanges.push_back(range);
}

void EnlightenSceneMapping::Append(int, const EnlightenSceneMapping&)
{
}

uint64_t EnlightenSceneMapping::Erase(int sceneIndex)
{
    if (sceneIndex >= 0 && size_t(sceneIndex) < m_SceneRanges.size())
        m_SceneRanges.erase(m_SceneRanges.begin() + sceneIndex);
    return 0xFFFFFFFFull;
}
