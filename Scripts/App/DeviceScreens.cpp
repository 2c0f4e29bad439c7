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
    {"", "SeeDataManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(DeviceScreenScript), kFields},
    {"", "AreaSettingManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(DeviceScreenScript), kFields},
    {"", "GeneralSettingManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(DeviceScreenScript), kFields},
    {"", "PhotoManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(DeviceScreenScript), kFields},
};
} // namespace

std::span<const DravikClassDefinition> GetDeviceScreenScriptClasses()
{
    return kClasses;
}
} // namespace App
