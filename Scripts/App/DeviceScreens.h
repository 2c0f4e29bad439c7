#pragma once
// The single-meter screens that AppManager.Choose hands the chosen meter's
// ID to, each with deviceId as its first field (SeeDataManager.h,
// AreaSettingManager.h, GeneralSettingManager.h, PhotoManager.h,
// PointAvgManager.h, TimeAvgManager.h). Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

namespace App
{
struct DeviceScreenScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* deviceId;
};
} // namespace App
