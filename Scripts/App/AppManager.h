#pragma once
// AppManager: keeps the device awake, starts the first scan 1 s after its
// Start, shows the Bluetooth-off notice while the plug-in reports Bluetooth
// off, hands the chosen meter's ID to the six single-meter screens and
// forwards the scan and connect buttons to the plug-in. Main thread.

#include "Scripts/App/DeviceScreens.h"

#include <cstdint>
#include <span>

struct DravikClassDefinition;

namespace App
{
struct PhotoManagerScript;
struct PointAvgManagerScript;
struct TimeAvgManagerScript;

struct AppManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    VorlaEngineScripts::GameObjectScript* bluetoothOffNotice;
    DeviceScreenScript* seeDataManager;
    DeviceScreenScript* areaSettingManager;
    DeviceScreenScript* generalSettingManager;
    PhotoManagerScript* photoManager;
    TimeAvgManagerScript* timeAvgManager;
    PointAvgManagerScript* pointAvgManager;
    int32_t chosenIndex;
    static constexpr const char* kScriptClassName = "AppManager";
};

struct AppScanScript
{
    DravikObject header;
    AppManagerScript* manager;
    DravikObject* current;
    int32_t step;
};

void AppManagerAwake(AppManagerScript* self);
void AppManagerStart(AppManagerScript* self);
void AppManagerUpdate(AppManagerScript* self);
void AppManagerChoose(AppManagerScript* self, int32_t index);
void AppManagerDoConnect(AppManagerScript* self);
void AppManagerDisConnect(AppManagerScript* self);
DravikObject* AppManagerScan(AppManagerScript* self);

std::span<const DravikClassDefinition> GetAppManagerScriptClasses();
} // namespace App
