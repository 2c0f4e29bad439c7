#pragma once
// The single-meter screens that AppManager.Choose hands the chosen meter's
// ID to, each with deviceId as its first field (SeeDataManager.h,
// AreaSettingManager.h, GeneralSettingManager.h, PointAvgManager.h;
// PhotoManager.h and TimeAvgManager.h keep it further down). Main thread.

#include "Scripts/Engine/GameObjectScripts.h"

namespace App
{
struct DeviceScreenScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* deviceId;
};
} // namespace App
