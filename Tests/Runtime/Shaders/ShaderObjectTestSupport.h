#pragma once
// Shader objects for the tests: the classes registered with the player's
// test classes, shaders made in code, and a recording device standing in
// for the real one.

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"

#include <memory>
#include <string>
#include <vector>

// Registers Shader and ScriptMapper and the player's test classes once.
void EnsureShaderClasses();

// A shader object with its parsed form named; not yet built.
Shader* NewTestShader(const char* name);
// Builds the runtime form as loading does.
void BuildTestShader(Shader& shader);

// The recording device of the renderer is the real device for the object's life.
class ScopedRealDevice
{
public:
    explicit ScopedRealDevice(GfxDeviceRenderer renderer);
    ~ScopedRealDevice();
    GfxDeviceRecording& Get() { return *m_Device; }

private:
    std::unique_ptr<GfxDeviceRecording> m_Device;
};

// A normal pass with a vertex and a fragment sub-program (complete records,
// no blob) per keyword list; lightMode "" sets no tag.
Lumaq::SerializedPass TestPass(const char* name, const char* lightMode,
                               const std::vector<std::vector<std::string>>& variants = {{}});
