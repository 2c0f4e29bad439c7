/*
 * Adds the shader classes to the player's test registration and puts a recording device in the
 * real one's place for a scope.
 */
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

namespace
{
void RegisterShaderTestClasses()
{
    RegisterClass_Shader();
    RegisterClass_ScriptMapper();
    RegisterClass_Material();
    RegisterClass_ShaderVariantCollection();
    RegisterClass_ComputeShader();
}

// Before any test asks for the player's classes.
struct InstallRegistration
{
    // Runs during static initialisation, so the hook is set before main starts.
    InstallRegistration() { g_RegisterMorePlayerTestClasses = &RegisterShaderTestClasses; }
} s_InstallRegistration;
} // namespace

void EnsureShaderClasses()
{
    EnsurePlayerObjectClasses();
}

ScopedRealDevice::ScopedRealDevice(GfxDeviceRenderer renderer) : m_Device(new GfxDeviceRecording(renderer))
{
    SetRealGfxDevice(m_Device.get());
}

ScopedRealDevice::~ScopedRealDevice()
{
    // Sets null, not an earlier device, so scopes must not be nested.
    SetRealGfxDevice(nullptr);
}
