#pragma once
// What the shader tests share: a project colour space for the life of an
// object (real player settings in the manager context), a fake texture the
// sheet learns about through its texture seam, and the Python reference.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/TextureQueries.h"

#include <string>

class PlayerSettings;

class ScopedColorSpace
{
public:
    // 0 gamma, 1 linear.
    explicit ScopedColorSpace(int colorSpace);
    ~ScopedColorSpace();
    ScopedColorSpace(const ScopedColorSpace&) = delete;
    ScopedColorSpace& operator=(const ScopedColorSpace&) = delete;

private:
    PlayerSettings* m_Settings;
};

// What a texture object answers; a Texture* in the sheet's calls points at one.
struct FakeTexture
{
    TextureID id;
    TextureID unscaledID;
    TextureDimension dim = kTexDim2D;
    int vrUsage = 0;
    bool multisampled = false;
    bool memoryless = false;
    int gpuWidth = 0, gpuHeight = 0, dataWidth = 0, dataHeight = 0;
    float texelX = 0, texelY = 0;
    int usageMode = 0;
    int colorSpace = 0;

    const Texture* AsTexture() const { return reinterpret_cast<const Texture*>(this); }
};

// Installs the fake's answers for the life of the object.
class ScopedFakeTextures
{
public:
    ScopedFakeTextures();
    ~ScopedFakeTextures();

private:
    ShaderTextureHooks m_Saved;
};

// The standard output of a Python snippet run by Debian's interpreter.
std::string RunPython(const std::string& script, const std::string& argument = std::string());
