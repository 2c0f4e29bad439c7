/*
 * Puts global state in place for a shader test and takes it away again when the scope object dies.
 * One scope registers player settings with a chosen colour space, the other swaps the texture
 * hooks so that queries are answered from FakeTexture fields. A separate helper runs Python and
 * hands back its output as reference values.
 */
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <cstdio>

ScopedColorSpace::ScopedColorSpace(int colorSpace)
{
    EnsurePlayerObjectClasses();
    m_Settings = NewPlayerTestObject<PlayerSettings>();
    m_Settings->Reset();
    // Set after Reset, which could otherwise overwrite it with a default.
    m_Settings->m_ActiveColorSpace = colorSpace;
    SetManagerPtrInContext(kPlayerSettings, m_Settings);
}

ScopedColorSpace::~ScopedColorSpace()
{
    // Unregistered before it is destroyed, so the context never points at a dead object. The slot
    // ends up null, whatever it held before the scope.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(m_Settings);
}

namespace
{
// Reverses FakeTexture::AsTexture. While the hooks are installed, a Texture passed to them must
// really be a FakeTexture.
const FakeTexture& Fake(const Texture& texture)
{
    return *reinterpret_cast<const FakeTexture*>(&texture);
}
} // namespace

ScopedFakeTextures::ScopedFakeTextures() : m_Saved(GetShaderTextureHooks())
{
    // Starts from the saved set, so a hook not replaced below keeps its current answer.
    ShaderTextureHooks hooks = m_Saved;
    hooks.getTextureID = [](const Texture& t) { return Fake(t).id; };
    hooks.getUnscaledTextureID = [](const Texture& t) { return Fake(t).unscaledID; };
    hooks.getDimension = [](const Texture& t) { return Fake(t).dim; };
    hooks.getVRUsage = [](const Texture& t) { return Fake(t).vrUsage; };
    hooks.isBoundMultisampled = [](const Texture& t) { return Fake(t).multisampled; };
    hooks.isMemoryless = [](const Texture& t) { return Fake(t).memoryless; };
    hooks.getGPUWidth = [](const Texture& t) { return Fake(t).gpuWidth; };
    hooks.getGPUHeight = [](const Texture& t) { return Fake(t).gpuHeight; };
    hooks.getDataWidth = [](const Texture& t) { return Fake(t).dataWidth; };
    hooks.getDataHeight = [](const Texture& t) { return Fake(t).dataHeight; };
    hooks.getTexelSizeX = [](const Texture& t) { return Fake(t).texelX; };
    hooks.getTexelSizeY = [](const Texture& t) { return Fake(t).texelY; };
    hooks.getUsageMode = [](const Texture& t) { return Fake(t).usageMode; };
    hooks.getColorSpace = [](const Texture& t) { return Fake(t).colorSpace; };
    SetShaderTextureHooks(hooks);
}

ScopedFakeTextures::~ScopedFakeTextures()
{
    SetShaderTextureHooks(m_Saved);
}

// The script sits in double quotes on the shell line and the argument in single quotes, so Python
// strings in a script use single quotes. If the pipe cannot be opened the result is an empty
// string; the exit status is not looked at.
std::string RunPython(const std::string& script, const std::string& argument)
{
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + argument + "'";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
