#pragma once
// PointAvgManager: point averaging of the chosen meter. Each Record takes
// the meter's current reading as one point (up to 1000); the screen shows
// live values before the first point and current, average, minimum and
// maximum after it; Save writes the report and its companion, and a meter
// that falls silent during an unsaved series is saved once. Main thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikClassDefinition;

namespace App
{
inline constexpr int32_t kMaxPoints = 1000;

struct PointAvgManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    DravikString* deviceId;
    UIScripts::TextScript* countText;
    VorlaEngineScripts::GameObjectScript* rows[kQuantityCount];
    LabelScript* units[kQuantityCount];
    LabelScript* values[kQuantityCount];
    SeriesLists lists;   // times, then the seven quantities' lists
    int32_t count;
    bool saved;
    // The automatic save of the current loss was tried (it runs once, even
    // when a writer fails).
    bool lossSaveTried;
    VorlaEngineScripts::GameObjectScript* lostNotice;
    VorlaEngineScripts::GameObjectScript* savedNotice;
    // The line of the last point, for a save after the meter left the list.
    DravikString* lastLine;
    static constexpr const char* kScriptClassName = "PointAvgManager";
};

void PointAvgRecord(PointAvgManagerScript* self);
void PointAvgReset(PointAvgManagerScript* self);
void PointAvgSave(PointAvgManagerScript* self);
void PointAvgUpdate(PointAvgManagerScript* self);

std::span<const DravikClassDefinition> GetPointAvgManagerScriptClasses();
} // namespace App
