#pragma once
// PluginTest: a bare screen over the meter plug-in: its last connection-state
// message, a button per scanned meter (five at most, each named after its
// meter's ID), scan, stop and connect. Legacy texts only. Main thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikArray;
struct DravikClassDefinition;

namespace App
{
inline constexpr int32_t kTestDeviceButtons = 5;

struct PluginTestScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    UIScripts::TextScript* messageText;
    DravikArray* deviceButtons;   // GameObject[5]
    static constexpr const char* kScriptClassName = "PluginTest";
};

void PluginTestUpdate(PluginTestScript* self);
void PluginTestScan(PluginTestScript* self);
void PluginTestStopScan(PluginTestScript* self);
void PluginTestChooseToConnect(PluginTestScript* self, int32_t index);

std::span<const DravikClassDefinition> GetPluginTestScriptClasses();
} // namespace App
