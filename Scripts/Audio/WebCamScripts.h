#pragma once
// Script side of the camera texture: WebCamDevice, a camera's name and
// flags (bit 0: it faces the user), and WebCamTexture, a texture showing a
// camera's picture, whose members go to the native texture through internal
// calls. Main thread.

#include "Scripts/Engine/TextureScripts.h"

#include <cstdint>

namespace VorlaAudioScripts
{
// VorlaEngine.WebCamDevice, a value type.
struct WebCamDeviceScript
{
    DravikString* m_Name;
    int32_t m_Flags;
    static constexpr const char* kScriptClassName = "VorlaEngine.WebCamDevice";
};

struct WebCamTextureScript
{
    VorlaEngineScripts::TextureScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.WebCamTexture";
};
} // namespace VorlaAudioScripts
