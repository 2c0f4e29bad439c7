#pragma once
// The single-meter screens that AppManager.Choose hands the chosen meter's
// ID to. Incomplete: the data screen, the two settings screens and the photo
// screen hold only their deviceId so far; the averaging screens are whole
// (PointAvgManager.h, TimeAvgManager.h). Main thread.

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
