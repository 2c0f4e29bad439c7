/*
 * Describes the PhotoManager script class to the managed runtime, giving its size, its base class
 * and the offset of its public deviceId, through a span over static tables.
 */
#include "Scripts/App/DeviceScreens.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace App
{
namespace
{
const DravikFieldDefinition kFields[] = {
    {"deviceId", "System.String", offsetof(DeviceScreenScript, deviceId), kDravikFieldPublic},
};
const DravikClassDefinition kClasses[] = {
    {"", "PhotoManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(DeviceScreenScript), kFields},
};
} // namespace

std::span<const DravikClassDefinition> GetDeviceScreenScriptClasses()
{
    return kClasses;
}
} // namespace App
