/*
 * Keeps the kit's environment light in step with the scene's by comparing a hash each time and
 * queueing an update, or a removal, only when it changes.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/GIHashes.h"
#include "Runtime/Graphics/LightmapSettings.h"

// An invalid hash means no realtime environment lighting, which the update below turns into a
// removal.
Hash128 EnlightenRuntimeManager::ComputeHashForEnvironmentLighting() const
{
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr || !settings->GetSharedData().giSettings.IsRealtimeEnvironmentLighting())
        return Hash128();
    return ComputeEnvironmentLightingHash();
}

void EnlightenRuntimeManager::UpdateEnvironmentLighting()
{
    const Hash128 hash = ComputeHashForEnvironmentLighting();
    // Without an update manager the new hash is not stored, so the change is still sent once a
    // manager exists.
    if (hash == m_EnvironmentHash || m_UpdateManager == nullptr)
        return;
    if (hash.IsValid())
    {
        // In bytes: a resolution of 8 gives 8 × 8 × 96 = 6144.
        const int32_t size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
        if (m_EnvironmentBufferSize != size)
        {
            // A queued environment command may still read the old buffer.
            if (m_EnvironmentBuffer != nullptr)
                m_UpdateManager->FlushCommands();
            VORLA_FREE(kMemGI, m_EnvironmentBuffer);
            m_EnvironmentBuffer = static_cast<float*>(VORLA_MALLOC_ALIGNED(kMemGI, size_t(size), 16));
            // Zero after a failed allocation, so the next change of hash tries again.
            m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? size : 0;
        }
        if (GenerateEnvironmentData(m_EnvironmentResolution, m_EnvironmentBuffer))
            m_UpdateManager->EnqueueUpdateEmissiveEnvironment(m_EnvironmentGuid, m_EnvironmentResolution,
                                                              m_EnvironmentBuffer);
        else
            m_UpdateManager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
    }
    else
        m_UpdateManager->EnqueueRemoveEmissiveEnvironment(m_EnvironmentGuid);
    m_UpdateManager->EnqueueSetDoFullSolveNextFrame();
    m_EnvironmentHash = hash;
}
