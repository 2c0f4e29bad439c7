#pragma once
// The VR interface table that native plug-ins find in the plug-in interface
// registry, and the device definition record they hand to it. Plain
// C-compatible layouts; the order of the table's entries is fixed.

#include "Runtime/PluginInterface/IVorlaInterface.h"

#include <cstdint>

// A plug-in's description of one VR device, copied whole. Only the leading
// zero-terminated name is read here; the rest belongs to the device.
struct VorlaVRDeviceDefinition
{
    char deviceName[64];
    uint8_t deviceData[768];
};
static_assert(sizeof(VorlaVRDeviceDefinition) == 832, "the record plug-ins hand over");

struct IVorlaVR : IVorlaInterface
{
    // Registers a device the build settings enable; a name already registered
    // (ASCII case ignored) is replaced and moves to the end of the list.
    void (*RegisterVRDevice)(VorlaVRDeviceDefinition deviceDefinition);
    // Asks the installed VR device to recreate its eye textures; nothing without one.
    void (*RequestRecreateEyeTexturesBeforeNextUpdate)();
};

constexpr VorlaInterfaceGUID kIVorlaVRGUID = {0x3c1feeff22f14e65ull, 0x80ccba4f19682df3ull};
