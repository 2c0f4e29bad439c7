#pragma once
// TimeAvgManager: time averaging of the chosen meter, one sample per second
// of engine time up to 20000. A record ends (and is saved) by the stop
// button, at the sample limit or when the meter falls silent; while the
// meter's ID is missing from the list the record pauses. Main thread.

#include "Scripts/App/AppScreenSupport.h"

#include <span>

struct DravikClassDefinition;

namespace App
{
inline constexpr int32_t kMaxSamples = 20000;

struct TimeAvgManagerScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    UIScripts::TextScript* timeText;
    VorlaEngineScripts::GameObjectScript* resetShownObject;
    VorlaEngineScripts::GameObjectScript* resetHiddenObject;
    VorlaEngineScripts::GameObjectScript* rows[kQuantityCount];
    LabelScript* units[kQuantityCount];
    LabelScript* values[kQuantityCount];
    SeriesLists lists;
    DravikString* deviceId;
    bool recording;
    float elapsed;
    int32_t sampleCount;
    VorlaEngineScripts::GameObjectScript* lostNotice;
    VorlaEngineScripts::GameObjectScript* savedNotice;
    DravikArray* stopObjects;   // GameObject[]
    // The line of the last sample: the reports of a record stopped while the
    // meter's ID is missing are written from it.
    DravikString* lastLine;
    static constexpr const char* kScriptClassName = "TimeAvgManager";
};

void TimeAvgStartRecord(TimeAvgManagerScript* self);
void TimeAvgStopRecord(TimeAvgManagerScript* self);
void TimeAvgReset(TimeAvgManagerScript* self);
void TimeAvgSave(TimeAvgManagerScript* self);
void TimeAvgUpdate(TimeAvgManagerScript* self);

std::span<const DravikClassDefinition> GetTimeAvgManagerScriptClasses();
} // namespace App
