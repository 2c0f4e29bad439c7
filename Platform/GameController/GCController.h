#pragma once
// Game controllers as the framework presents them: each controller's
// profiles (extended gamepad, standard gamepad, motion) are plain readings
// that the one who simulates the controller sets. The framework is loaded by
// bundle path at run time and is absent unless one was installed. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gamecontroller
{
struct GCControllerButtonInput
{
    float value = 0.0f;
    bool isPressed = false;
};

struct GCControllerAxisInput
{
    float value = 0.0f;
};

struct GCControllerDirectionPad
{
    GCControllerAxisInput xAxis;
    GCControllerAxisInput yAxis;
    GCControllerButtonInput up;
    GCControllerButtonInput down;
    GCControllerButtonInput left;
    GCControllerButtonInput right;
};

struct GCGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder;
};

struct GCExtendedGamepad
{
    GCControllerDirectionPad dpad;
    GCControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    GCControllerButtonInput leftShoulder, rightShoulder;
    GCControllerButtonInput leftTrigger, rightTrigger;
    GCControllerDirectionPad leftThumbstick, rightThumbstick;
};

struct GCVector3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct GCQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct GCMotion
{
    GCVector3 gravity;
    GCVector3 userAcceleration;
    GCVector3 rotationRate;
    GCQuaternion attitude;
    // Older controllers do not answer the question at all.
    bool respondsToHasAttitudeAndRotationRate = true;
    bool hasAttitudeAndRotationRate = true;
};

class GCController
{
public:
    std::optional<GCExtendedGamepad> extendedGamepad;
    std::optional<GCGamepad> gamepad;
    std::optional<GCMotion> motion;
    // Called with the controller when its pause button is pressed.
    std::function<void(GCController&)> controllerPausedHandler;

    void PressPause();
};

// The framework's controller class as the shell looks it up by name.
class GCControllerClass
{
public:
    // The connected controllers, in connection order; not owned.
    std::vector<GCController*> controllers;
};

// Makes the framework available at the bundle path with its controller
// class; null removes it.
void InstallGameControllerFramework(const std::string& bundlePath, GCControllerClass* controllerClass);
// Loads the bundle at the path and looks up the class by name; null when the
// bundle or the class is missing.
GCControllerClass* LoadGameControllerClass(const char* bundlePath, const char* className);
} // namespace gamecontroller
