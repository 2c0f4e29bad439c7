#pragma once
// The temporary target of stereo rendering: one pooled render texture for
// both eyes, or one per eye when the description asks for it (VR usage 1).
// Not an engine object. Main thread.

#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

class RenderTexture;
struct RenderTextureDesc;

class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    // Gives back the textures still held.
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    // Logged and ignored while already allocated.
    void AllocateTemp(RenderTextureDesc& desc);
    // Logged when nothing is allocated.
    void ReleaseTemp();
    // The eye's own texture when each eye has one, else the shared one.
    RenderTexture* GetEyeTexture(StereoscopicEye eye) const;
    bool IsEmpty() const { return m_Eyes[0] == nullptr; }

private:
    RenderTexture* m_Eyes[2] = {nullptr, nullptr};
    bool m_Allocated = false;
};
