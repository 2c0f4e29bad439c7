#pragma once
// SeeDataManager: every reading of the chosen meter in its own text, the
// rows its model measures, and the door to the two settings screens, which
// open once a connection made for them stands (a connecting panel with the
// plug-in's state message and a retry after a failure). Main thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikClassDefinition;

namespace App
{
struct SeeDataManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* deviceId;   // first, as in every single-meter screen
    VorlaEngineScripts::GameObjectScript* homeScreen;
    LabelScript* nameText;
    LabelScript* numberText;
    LabelScript* velocityText;
    LabelScript* volumeText;
    LabelScript* temperatureText;
    LabelScript* humidityText;
    LabelScript* wetBulbText;
    LabelScript* dewPointText;
    LabelScript* co2Text;
    VorlaEngineScripts::GameObjectScript* indicator2Icon;
    VorlaEngineScripts::GameObjectScript* indicator1Icon;
    VorlaEngineScripts::GameObjectScript* humidityRow;
    VorlaEngineScripts::GameObjectScript* wetBulbRow;
    VorlaEngineScripts::GameObjectScript* dewPointRow;
    VorlaEngineScripts::GameObjectScript* co2Row;
    VorlaEngineScripts::GameObjectScript* connectPanel;
    VorlaEngineScripts::GameObjectScript* retryButton;
    VorlaEngineScripts::GameObjectScript* generalSettingScreen;
    VorlaEngineScripts::GameObjectScript* areaSettingScreen;
    LabelScript* stateText;
    bool openGeneralPending;
    bool openAreaPending;
    static constexpr const char* kScriptClassName = "SeeDataManager";
};

void SeeDataUpdate(SeeDataManagerScript* self);
void SeeDataGeneralSetting(SeeDataManagerScript* self);
void SeeDataAreaSetting(SeeDataManagerScript* self);
void SeeDataRetry(SeeDataManagerScript* self);

std::span<const DravikClassDefinition> GetSeeDataManagerScriptClasses();
} // namespace App
