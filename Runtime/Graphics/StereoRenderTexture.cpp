#include "Runtime/Graphics/StereoRenderTexture.h"

#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kVRUsageOneTexturePerEye = 1;
}

StereoRenderTexture::~StereoRenderTexture()
{
    if (m_Allocated)
        ReleaseTemp();
}

void StereoRenderTexture::AllocateTemp(RenderTextureDesc& desc)
{
    if (m_Allocated)
    {
        ErrorString("StereoRenderTexture already allocated.");
        return;
    }
    m_Allocated = true;
    RenderBufferManager& pool = GetRenderBufferManager();
    m_Eyes[0] = pool.GetTempBuffer(desc);
    if (desc.vrUsage == kVRUsageOneTexturePerEye)
        m_Eyes[1] = pool.GetTempBuffer(desc);
}

void StereoRenderTexture::ReleaseTemp()
{
    if (!m_Allocated)
    {
        ErrorString("Can't release a temp StereoRenderTexture that is not allocated.");
        return;
    }
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    for (RenderTexture*& eye : m_Eyes)
    {
        if (eye != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(eye);
        eye = nullptr;
    }
    m_Allocated = false;
}

RenderTexture* StereoRenderTexture::GetEyeTexture(StereoscopicEye eye) const
{
    return eye == kStereoscopicEyeRight && m_Eyes[1] != nullptr ? m_Eyes[1] : m_Eyes[0];
}
