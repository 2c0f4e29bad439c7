#pragma once
// The hooks under which InitializeGfxDevice makes the main device as the
// player does for tests: the shell picks OpenGL ES 3 and the back end makes a
// recording device. Header only: only the executables that include it link
// the device library. Main thread.
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

// The back end's device maker for a recording device of the given class,
// constructed from the renderer asked for.
template <class Device>
GfxDevice* NewRecordingDevice(GfxDeviceRenderer renderer)
{
    return VORLA_NEW(Device, kMemGfxDevice)(renderer);
}

// Keeps the hooks found at Install and puts them back at Restore.
struct RecordingDeviceHooks
{
    using DeviceMaker = GfxDevice* (*)(GfxDeviceRenderer renderer);
    using ProgramMaker = GpuProgram* (*)(ShaderGpuProgramType type, const dynamic_array<uint8_t>& source,
                                         CreateGpuProgramOutput& output);

    // A null maker leaves the back end's as it was; makes no device yet.
    void Install(DeviceMaker makeDevice = nullptr, ProgramMaker makeProgram = nullptr)
    {
        savedShell = GetGfxDeviceShellHooks();
        savedBackend = GetGfxDeviceBackendHooks();
        GfxDeviceShellHooks shell = savedShell;
        shell.getSelectedRenderingAPI = [] { return 3; };
        SetGfxDeviceShellHooks(shell);
        GfxDeviceBackendHooks backend = savedBackend;
        if (makeDevice != nullptr)
            backend.createGLESDevice = makeDevice;
        if (makeProgram != nullptr)
            backend.createGLESProgram = makeProgram;
        SetGfxDeviceBackendHooks(backend);
    }
    // Destroys the main device, then puts the hooks back.
    void Restore()
    {
        DestroyGfxDevice();
        SetGfxDeviceShellHooks(savedShell);
        SetGfxDeviceBackendHooks(savedBackend);
    }

    GfxDeviceShellHooks savedShell{};
    GfxDeviceBackendHooks savedBackend{};
};

// Destroys the main device and makes the next one through makeDevice, which
// the back end keeps until the hooks are put back. Null when none is made.
inline GfxDevice* ReplaceGfxDevice(RecordingDeviceHooks::DeviceMaker makeDevice)
{
    DestroyGfxDevice();
    GfxDeviceBackendHooks backend = GetGfxDeviceBackendHooks();
    backend.createGLESDevice = makeDevice;
    SetGfxDeviceBackendHooks(backend);
    return InitializeGfxDevice();
}
