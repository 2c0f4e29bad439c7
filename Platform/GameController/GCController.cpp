/*
 * Answers class lookups from the single bundle path and class last installed, and passes a pause
 * press on to the controller's handler.
 */
#include "Platform/GameController/GCController.h"

#include <cstring>

namespace gamecontroller
{
namespace
{
std::string s_BundlePath;
GCControllerClass* s_Class = nullptr;
} // namespace

void GCController::PressPause()
{
    if (controllerPausedHandler)
        controllerPausedHandler(*this);
}

void InstallGameControllerFramework(const std::string& bundlePath, GCControllerClass* controllerClass)
{
    s_BundlePath = controllerClass != nullptr ? bundlePath : std::string();
    s_Class = controllerClass;
}

GCControllerClass* LoadGameControllerClass(const char* bundlePath, const char* className)
{
    // The path must equal the installed one character for character, and the class pointer stays
    // owned by whoever installed it.
    if (s_Class == nullptr || bundlePath == nullptr || className == nullptr || s_BundlePath != bundlePath)
        return nullptr;
    return std::strcmp(className, "GCController") == 0 ? s_Class : nullptr;
}
} // namespace gamecontroller
