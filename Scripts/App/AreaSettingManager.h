#pragma once
// AreaSettingManager: the connected meter's duct area, entered directly, as a
// round duct's diameter or as length times width, written with the settings
// screens' pacing (its own copy) and shown as the meter reports it. Main
// thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikClassDefinition;

namespace UIScripts
{
struct InputFieldScript;
}

namespace App
{
struct AreaSettingManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* deviceId;   // first, as in every single-meter screen
    LabelScript* numberText;
    LabelScript* unitLabels[6];
    UIScripts::InputFieldScript* areaInput;
    UIScripts::InputFieldScript* diameterInput;
    UIScripts::InputFieldScript* lengthInput;
    UIScripts::InputFieldScript* widthInput;
    LabelScript* areaText;
    // Sent in this order.
    bool setAreaPending;
    bool setDiameterPending;
    bool setLwPending;
    float tickTimer;
    VorlaEngineScripts::GameObjectScript* waitPanel;
    static constexpr const char* kScriptClassName = "AreaSettingManager";
};

void AreaSettingUpdate(AreaSettingManagerScript* self);
void AreaSettingSetArea(AreaSettingManagerScript* self);
void AreaSettingSetDiameter(AreaSettingManagerScript* self);
void AreaSettingSetLW(AreaSettingManagerScript* self);
// The writes at their ticks.
void AreaSettingSendArea(AreaSettingManagerScript* self);
void AreaSettingSendDiameter(AreaSettingManagerScript* self);
void AreaSettingSendLW(AreaSettingManagerScript* self);
void AreaSettingGetData(AreaSettingManagerScript* self);
void AreaSettingSetSN(AreaSettingManagerScript* self);
void AreaSettingDisConnect(AreaSettingManagerScript* self);

std::span<const DravikClassDefinition> GetAreaSettingManagerScriptClasses();
} // namespace App
