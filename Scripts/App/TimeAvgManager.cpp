/*
 * Records one meter's readings about once a second and writes their statistics as a report and a
 * companion. Update drives it: it advances the clock and calls TakeSample while recording, and
 * shows the live reading while there is no record. StartRecord drops the old samples, StopRecord
 * saves and ends the record, and Reset clears a finished one so that the live view returns. They
 * all meet in sampleCount, which paces the sampling, bounds the record and tells Save whether
 * there is anything to write.
 */
#include "Scripts/App/TimeAvgManager.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/App/SavedNotice.h"
#include "Scripts/UI/Text.h"

#include <cmath>

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

ScreenRows RowsOf(TimeAvgManagerScript* self)
{
    return {self->rows, self->units, self->values};
}

void Construct(TimeAvgManagerScript* self)
{
    // Made with the object, so the lists exist before Update or a button method first uses them.
    self->lists = NewSeriesLists();
}

DravikObject* DataSaved(TimeAvgManagerScript* self)
{
    return NewSavedNotice(&self->base, "TimeAvgManager", self->savedNotice);
}

void ClearRecord(TimeAvgManagerScript* self)
{
    for (GameObjectScript* row : self->rows)
        Show(row, true);
    for (LabelScript* value : self->values)
        SetLabel(value, std::string());
    ClearSeriesLists(self->lists);
    // These two must be cleared together, since Update samples only while the count is below the
    // elapsed seconds: a count left at 30 would hold sampling back until second 31.
    self->elapsed = 0.0f;
    self->sampleCount = 0;
}

void SwitchStopObjects(TimeAvgManagerScript* self)
{
    // Element 0 is hidden and the others are shown; a null array changes nothing.
    for (uint32_t i = 0; self->stopObjects != nullptr && i < dravik_array_length(self->stopObjects); ++i)
        Show(reinterpret_cast<GameObjectScript*>(dravik_array_get_ref(self->stopObjects, i)), i != 0);
}

// Update's stops (silent meter, sample limit): the record ends even when a
// writer fails, so the save is tried once; the exception still reaches the
// engine.
void StopFromUpdate(TimeAvgManagerScript* self)
{
    // Going through the runtime returns an exception as an object, which leaves room to finish the
    // record before raising it. The method is looked up once, on the first stop.
    static DravikMethod* const stop = dravik_class_get_method_from_name(AppClass("TimeAvgManager"), "StopRecord", 0);
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(stop, self, nullptr, &exception);
    if (exception == nullptr)
        return;
    // A flag still set means that StopRecord left before its end, as when the save raises, so its
    // last two steps are done here.
    if (self->recording)
    {
        SwitchStopObjects(self);
        self->recording = false;
    }
    dravik_raise_exception(exception);
}

void TakeSample(TimeAvgManagerScript* self, int index)
{
    ++self->sampleCount;
    const std::string line = ReadingLine(index);
    // Kept for Save, which falls back on it when the meter is no longer listed.
    self->lastLine = dravik_string_new_len(line.data(), line.size());
    const std::vector<std::string> fields = SplitLine(line);
    // Added before the rows are filled, so that FillRows gets lists that already include this
    // sample.
    AddSample(self->lists, fields);
    FillRows(RowsOf(self), fields, &self->lists);
}

constexpr auto kFields = FieldDefinitions(
    Fields({{"timeText", offsetof(TimeAvgManagerScript, timeText), {"VorlaEngine.UI.Text"}},
            {"resetShownObject", offsetof(TimeAvgManagerScript, resetShownObject), {"VorlaEngine.GameObject"}},
            {"resetHiddenObject", offsetof(TimeAvgManagerScript, resetHiddenObject), {"VorlaEngine.GameObject"}}}),
    AveragingFieldsOf<TimeAvgManagerScript>(),
    Fields({{"deviceId", offsetof(TimeAvgManagerScript, deviceId), {"System.String"}},
            {"recording", offsetof(TimeAvgManagerScript, recording), {"System.Boolean", kDravikFieldPrivate}},
            {"elapsed", offsetof(TimeAvgManagerScript, elapsed), {"System.Single", kDravikFieldPrivate}},
            {"sampleCount", offsetof(TimeAvgManagerScript, sampleCount), {"System.Int32", kDravikFieldPrivate}},
            {"lostNotice", offsetof(TimeAvgManagerScript, lostNotice), {"VorlaEngine.GameObject"}},
            {"savedNotice", offsetof(TimeAvgManagerScript, savedNotice), {"VorlaEngine.GameObject"}},
            {"stopObjects", offsetof(TimeAvgManagerScript, stopObjects), {"VorlaEngine.GameObject[]"}},
            {"lastLine", offsetof(TimeAvgManagerScript, lastLine), {"System.String", kDravikFieldPrivate}}}));
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TimeAvgUpdate>},
    {"StartRecord", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&TimeAvgStartRecord>},
    {"StopRecord", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&TimeAvgStopRecord>},
    {"Reset", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&TimeAvgReset>},
    {"Save", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&TimeAvgSave>},
    {"DataSaved", "System.Collections.IEnumerator", "", kDravikMethodPublic, DravikInstanceThunkFor<&DataSaved>},
};
const DravikClassDefinition kClasses[] = {
    {"", "TimeAvgManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(TimeAvgManagerScript), kFields, kMethods},
};
} // namespace

void TimeAvgStartRecord(TimeAvgManagerScript* self)
{
    SetText(self->timeText, texts::kTimeStartText);
    ClearRecord(self);
    self->recording = true;
}

void TimeAvgReset(TimeAvgManagerScript* self)
{
    SetText(self->timeText, texts::kTimeStartText);
    Show(self->resetShownObject, true);
    Show(self->resetHiddenObject, false);
    ClearRecord(self);
}

void TimeAvgStopRecord(TimeAvgManagerScript* self)
{
    // Saving comes first, so an exception from it leaves the record marked as running;
    // StopFromUpdate relies on that flag to finish the stop.
    TimeAvgSave(self);
    SwitchStopObjects(self);
    self->recording = false;
}

void TimeAvgSave(TimeAvgManagerScript* self)
{
    // Without samples there are no statistics to report.
    if (self->sampleCount <= 0)
        return;
    StartCoroutine(&self->base, DataSaved(self));
    const int index = IndexOfDevice(StringOf(self->deviceId));
    // A meter still listed supplies its current line, which may be newer than the last sample;
    // otherwise the last sampled line stands in.
    const std::vector<std::string> fields = SplitLine(index >= 0 ? ReadingLine(index) : StringOf(self->lastLine));
    // The date is fixed here, while the time is passed as a function, to be read when it is
    // called.
    const SaveStamp stamp{DatePartOf(ShortDateText()), &LongTimeText};
    const ReportTexts reports = BuildTimeReports(CopySeries(self->lists), fields, stamp);
    // An empty line has no number field to index, so the prefix is then empty.
    const std::string prefix = fields.empty() ? std::string() : fields[kNumberField];
    // If this write raises, the companion is not written.
    WriteReport(reports.report, prefix);
    WriteCompanion(reports.companion, prefix);
}

void TimeAvgUpdate(TimeAvgManagerScript* self)
{
    const std::string id = StringOf(self->deviceId);
    const int index = IndexOfDevice(id);
    if (self->recording && index >= 0 && self->sampleCount <= kMaxSamples - 1)
    {
        if (GetDeviceCheck(id))
        {
            Show(self->lostNotice, false);
        }
        else
        {
            Show(self->lostNotice, true);
            StopFromUpdate(self);
        }
        self->elapsed += VORLA_INTERNAL_CALL(float, "VorlaEngine.Time::get_deltaTime()");
        // One sample is due per whole second. At 0.9 s this is 0 and nothing is taken; at 1.0 s it
        // is 1 against a count of 0, so the first sample is. A frame takes at most one: after a
        // jump from 0 to 3.4 s this frame and the next two take one each to catch up.
        const int32_t seconds = static_cast<int32_t>(std::trunc(self->elapsed));
        SetText(self->timeText, texts::kTimePrefix + std::to_string(seconds) + texts::kTimeSuffix);
        if (self->sampleCount >= seconds)
            return;
        TakeSample(self, index);
    }
    else if (self->recording && self->sampleCount >= kMaxSamples)
    {
        // Reached on the frame after the last sample. The count survives the stop and keeps the
        // live view off, so the rows go on showing the record's result.
        StopFromUpdate(self);
    }
    else if (self->recording && index < 0)
    {
        // The record stays open while the meter is not listed: elapsed stands still, this logs on
        // every frame, and sampling goes on once the meter is found again.
        Log(texts::kMissingMeterLog);
    }
    else if (!self->recording && index >= 0 && self->sampleCount <= 0)
    {
        Show(self->lostNotice, !GetDeviceCheck(id));
        // The null in place of the lists fills the rows from this one reading, and nothing is
        // added to the record.
        FillRows(RowsOf(self), SplitLine(ReadingLine(index)), nullptr);
    }
}

std::span<const DravikClassDefinition> GetTimeAvgManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
