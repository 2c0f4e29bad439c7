#pragma once
// GeneralSettingManager: the connected meter's name, unit system, humidity
// offset and absolute pressure on a main page and four edit pages, written
// with the settings screens' pacing (its own copy); leaving from the main
// page disconnects. Main thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikClassDefinition;

namespace UIScripts
{
struct InputFieldScript;
}

namespace App
{
struct GeneralSettingManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* deviceId;   // first, as in every single-meter screen
    VorlaEngineScripts::GameObjectScript* waitPanel;
    float tickTimer;
    VorlaEngineScripts::GameObjectScript* rhOffsetRow;
    VorlaEngineScripts::GameObjectScript* co2OnlyRow;
    LabelScript* rhOffsetText;
    LabelScript* pressureText;
    LabelScript* unitText;
    LabelScript* deviceNameText;
    // Sent in this order.
    bool setNamePending;
    bool setUnitPending;
    bool setRhPending;
    bool setPressurePending;
    VorlaEngineScripts::GameObjectScript* previousScreen;
    VorlaEngineScripts::GameObjectScript* mainPage;
    VorlaEngineScripts::GameObjectScript* editPages[4];
    LabelScript* numberTexts[4];
    UIScripts::InputFieldScript* nameInput;
    VorlaEngineScripts::GameObjectScript* unitChoiceA;
    VorlaEngineScripts::GameObjectScript* unitChoiceB;
    UIScripts::InputFieldScript* rhInput;
    UIScripts::InputFieldScript* pressureInput;
    static constexpr const char* kScriptClassName = "GeneralSettingManager";
};

void GeneralSettingUpdate(GeneralSettingManagerScript* self);
void GeneralSettingSetDeviceName(GeneralSettingManagerScript* self);
void GeneralSettingSetUnit(GeneralSettingManagerScript* self);
void GeneralSettingSetRH(GeneralSettingManagerScript* self);
void GeneralSettingAbsPressure(GeneralSettingManagerScript* self);
// The writes at their ticks.
void GeneralSettingSendDeviceName(GeneralSettingManagerScript* self);
void GeneralSettingSendUnit(GeneralSettingManagerScript* self);
void GeneralSettingSendRH(GeneralSettingManagerScript* self);
void GeneralSettingSendAbsPressure(GeneralSettingManagerScript* self);
void GeneralSettingGetData(GeneralSettingManagerScript* self);
void GeneralSettingSetDeviceNameSN(GeneralSettingManagerScript* self);
void GeneralSettingReturnButton(GeneralSettingManagerScript* self);
void GeneralSettingDisConnect(GeneralSettingManagerScript* self);
void GeneralSettingReset(GeneralSettingManagerScript* self);

// The name's bytes as sent: filled to six characters, one fill step at a
// time, each character outside ASCII as '?'.
std::string NameBytes(const std::u16string& name);

std::span<const DravikClassDefinition> GetGeneralSettingManagerScriptClasses();
} // namespace App
