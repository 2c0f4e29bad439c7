/*
 * Passes platform input on to the engine one call at a time, keeping no state of its own. Sensor
 * values go to the engine's sensor functions unchanged; key and joystick states go to the input
 * manager, and are dropped while there is none.
 */
#include "Classes/InputForwarding.h"

#include "Classes/iPhone_Sensors.h"
#include "Runtime/Input/Acceleration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyNames.h"
#include "Runtime/Input/Touch.h"

extern "C" {
void VorlaSetViewTouchProcessing(const void* view, int policy)
{
    iphone::SetTouchPolicy(view, policy);
}

void VorlaDidAccelerate(float x, float y, float z, double timestamp)
{
    iphone::OnDidAccelerate(Vector3f(x, y, z), timestamp);
}

void VorlaSensorsSetGyroRotationRate(int index, float x, float y, float z)
{
    SetGyroRotationRate(index, x, y, z);
}

void VorlaSensorsSetGyroRotationRateUnbiased(int index, float x, float y, float z)
{
    SetGyroRotationRateUnbiased(index, x, y, z);
}

void VorlaSensorsSetGravity(int index, float x, float y, float z)
{
    SetGravity(index, x, y, z);
}

void VorlaSensorsSetUserAcceleration(int index, float x, float y, float z)
{
    SetUserAcceleration(index, x, y, z);
}

void VorlaSensorsSetAttitude(int index, float x, float y, float z, float w)
{
    SetAttitude(index, x, y, z, w);
}

// A position that arrives without an input manager is lost, not queued, just as with
// VorlaSetKeyState.
void VorlaSetJoystickPosition(int joystick, int axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(joystick, axis, value);
}

void VorlaSetKeyState(int key, int state)
{
    // Before the managers load and after the clean-up there is no one to tell.
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(key, state != 0);
}

int VorlaStringToKey(const char* name)
{
    // A null name is looked up as an empty one, so the string is never built from null.
    return StringToKey(core::string(name != nullptr ? name : ""));
}
}

bool IsGyroAvailable()
{
    return VorlaIsGyroAvailable() != 0;
}
