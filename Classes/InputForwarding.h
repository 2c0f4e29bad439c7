#pragma once
// The shell's thin forwarders of platform input into the engine: touch
// policy per view, sensor readings and game-controller state. Main thread,
// except VorlaDidAccelerate, which the motion queue calls.

extern "C" {
// 0 ignores the view's touches, 1 measures them in the main view, others in
// their own view.
void VorlaSetViewTouchProcessing(const void* view, int policy);
// Any thread.
void VorlaDidAccelerate(float x, float y, float z, double timestamp);
void VorlaSensorsSetGyroRotationRate(int index, float x, float y, float z);
void VorlaSensorsSetGyroRotationRateUnbiased(int index, float x, float y, float z);
void VorlaSensorsSetGravity(int index, float x, float y, float z);
void VorlaSensorsSetUserAcceleration(int index, float x, float y, float z);
void VorlaSensorsSetAttitude(int index, float x, float y, float z, float w);
void VorlaSetJoystickPosition(int joystick, int axis, float value);
void VorlaSetKeyState(int key, int state);
// 0 for a name that is no key.
int VorlaStringToKey(const char* name);
}

// Whether the motion hardware has a gyroscope.
bool IsGyroAvailable();
