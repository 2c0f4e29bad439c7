#pragma once
// Named virtual joysticks and their properties; created by its runtime
// static at start-up and destroyed at clean-up. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

// Nothing in this system adds virtual joysticks, so their properties carry
// no fields yet.
struct VirtualJoystickProperties
{
};

struct VirtualJoystickManager
{
    dynamic_array<core::string> joystickNames{kMemInput};
    dynamic_array<VirtualJoystickProperties> joystickProperties{kMemInput};
    uint32_t firstWord = 0;
    // The bit pattern of -2.0f.
    uint32_t secondWord = 0xC0000000u;
};

VirtualJoystickManager& GetVirtualJoystickManager();
