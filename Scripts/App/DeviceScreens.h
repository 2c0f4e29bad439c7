#pragma once
// The single-meter screens that AppManager.Choose hands the chosen meter's
// ID to, each with deviceId as its first field. Incomplete: the photo screen
// holds only its deviceId so far; the others are whole (SeeDataManager.h,
// AreaSettingManager.h, GeneralSettingManager.h, PointAvgManager.h,
// TimeAvgManager.h). Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

#include <span>

struct DravikClassDefinition;

namespace App
{
struct DeviceScreenScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* deviceId;
};

std::span<const DravikClassDefinition> GetDeviceScreenScriptClasses();
} // namespace App
