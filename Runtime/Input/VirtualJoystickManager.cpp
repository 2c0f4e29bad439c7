/*
 * Hands out the one virtual joystick manager, which exists only between its runtime static's
 * creation at initialisation and its destruction.
 */
#include "Runtime/Input/VirtualJoystickManager.h"

#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<VirtualJoystickManager> s_VirtualJoystickManager("VirtualJoystickManager", nullptr, kMemInput, 16,
                                                               kRuntimeStaticCreateOnInitialize, 0);
}

VirtualJoystickManager& GetVirtualJoystickManager()
{
    return *s_VirtualJoystickManager;
}
