#pragma once
// The sampler state every texture carries (stored as "GLTextureSettings"),
// the two process-wide anisotropic limits and the step that turns the
// settings into the device's sampling parameters. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"

class GfxDevice;

struct TextureSettings
{
    int m_FilterMode;
    int m_Aniso;
    float m_MipBias;
    int m_WrapU;
    int m_WrapV;
    int m_WrapW;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Bilinear, level 1, no bias, repeat.
    void Reset();
    // Clamps the filter into 0 to 2 and each wrap into 0 to 3.
    void CheckConsistency();

    // Stored as given; out-of-range values are logged and still used.
    static void SetAnisoLimits(int minimum, int maximum);
    static int GetUserMinAniso();
    static int GetUserMaxAniso();

    // Drop filtering the device cannot do for the format.
    void ClearUnsupportedSettingsForColorFormat(TextureFormat format);
    void ClearUnsupportedSettingsForColorFormat(RenderTextureFormat format);

    // Hands the effective parameters of one device texture to the device;
    // the record itself is not changed.
    void Apply(GfxDevice& device, TextureID id, TextureDimension dim, bool hasMipMaps, TextureColorSpace colorSpace,
               ShadowSamplingMode shadowMode, bool npot) const;
    // On the current device; nothing without one.
    void Apply(TextureID id, TextureDimension dim, bool hasMipMaps, TextureColorSpace colorSpace,
               ShadowSamplingMode shadowMode, bool npot) const;
};

template<class TransferFunction>
void TextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsOldVersion(1))
        {
            // One wrap for all three axes; without it U stands for all.
            int wrap = m_WrapU;
            transfer.Transfer(wrap, "m_WrapMode");
            m_WrapU = m_WrapV = m_WrapW = wrap;
            return;
        }
    }
    transfer.Transfer(m_WrapU, "m_WrapU");
    transfer.Transfer(m_WrapV, "m_WrapV");
    transfer.Transfer(m_WrapW, "m_WrapW");
}
