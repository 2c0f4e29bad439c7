/*
 * Collects readings of one meter into series lists and turns them into a report and its companion.
 * Record adds points, Save writes them and marks the series as saved, and the next Record then
 * starts a new one through Reset. Update refreshes the rows, follows the meter's check and
 * triggers the save when that check fails. The count and the two flags, saved and lossSaveTried,
 * decide between them what each call may do.
 */
#include "Scripts/App/PointAvgManager.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/App/SavedNotice.h"
#include "Scripts/UI/Text.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

ScreenRows RowsOf(PointAvgManagerScript* self)
{
    return {self->rows, self->units, self->values};
}

void Construct(PointAvgManagerScript* self)
{
    // The lists have to exist before the first Record or Reset, which fill and clear them without
    // creating them.
    self->lists = NewSeriesLists();
}

DravikObject* DataSaved(PointAvgManagerScript* self)
{
    return NewSavedNotice(&self->base, "PointAvgManager", self->savedNotice);
}

// Update's save on loss: tried once per loss; a writer's exception still
// reaches the engine after the lost notice shows.
void SaveOnLoss(PointAvgManagerScript* self)
{
    // Set before the save runs: the raise at the end leaves this method, and with the flag still
    // false the next Update would save again.
    self->lossSaveTried = true;
    // Save goes through the runtime's invoke so that a managed exception comes back in a variable
    // and the lost notice can be shown first. The method is looked up once and kept.
    static DravikMethod* const save = dravik_class_get_method_from_name(AppClass("PointAvgManager"), "Save", 0);
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(save, self, nullptr, &exception);
    Show(self->lostNotice, true);
    if (exception != nullptr)
        dravik_raise_exception(exception);
}

constexpr auto kFields = FieldDefinitions(
    Fields({{"deviceId", offsetof(PointAvgManagerScript, deviceId), {"System.String"}},
            {"countText", offsetof(PointAvgManagerScript, countText), {"VorlaEngine.UI.Text"}}}),
    AveragingFieldsOf<PointAvgManagerScript>(),
    Fields({{"count", offsetof(PointAvgManagerScript, count), {"System.Int32", kDravikFieldPrivate}},
            {"saved", offsetof(PointAvgManagerScript, saved), {"System.Boolean", kDravikFieldPrivate}},
            {"lossSaveTried", offsetof(PointAvgManagerScript, lossSaveTried), {"System.Boolean", kDravikFieldPrivate}},
            {"lostNotice", offsetof(PointAvgManagerScript, lostNotice), {"VorlaEngine.GameObject"}},
            {"savedNotice", offsetof(PointAvgManagerScript, savedNotice), {"VorlaEngine.GameObject"}},
            {"lastLine", offsetof(PointAvgManagerScript, lastLine), {"System.String", kDravikFieldPrivate}}}));
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PointAvgUpdate>},
    {"Record", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&PointAvgRecord>},
    {"Reset", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&PointAvgReset>},
    {"Save", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&PointAvgSave>},
    {"DataSaved", "System.Collections.IEnumerator", "", kDravikMethodPublic, DravikInstanceThunkFor<&DataSaved>},
};
const DravikClassDefinition kClasses[] = {
    {"", "PointAvgManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PointAvgManagerScript), kFields, kMethods},
};
} // namespace

void PointAvgRecord(PointAvgManagerScript* self)
{
    const std::string id = StringOf(self->deviceId);
    const int index = IndexOfDevice(id);
    // Only a listed meter whose check holds gives a point. At 1000 points further calls do
    // nothing, even when the series is already saved.
    if (index < 0 || self->count >= kMaxPoints || !GetDeviceCheck(id))
        return;
    // The first Record after a save starts a new series. Reset clears saved and the count, so the
    // repeated call passes this test, goes no deeper and stores its point as number 1.
    if (self->saved)
    {
        PointAvgReset(self);
        PointAvgRecord(self);
        return;
    }
    ++self->count;
    SetText(self->countText, texts::kCountPrefix + std::to_string(self->count));
    const std::string line = ReadingLine(index);
    self->lastLine = dravik_string_new_len(line.data(), line.size());
    AddSample(self->lists, SplitLine(line));
}

void PointAvgReset(PointAvgManagerScript* self)
{
    SetText(self->countText, texts::kCountResetText);
    self->saved = false;
    for (GameObjectScript* row : self->rows)
        Show(row, true);
    for (LabelScript* value : self->values)
        SetLabel(value, std::string());
    ClearSeriesLists(self->lists);
    self->count = 0;
}

void PointAvgSave(PointAvgManagerScript* self)
{
    // An empty series has nothing to write, and a saved one stays saved until Reset, so repeated
    // calls write one report per series.
    if (self->count == 0 || self->saved)
        return;
    StartCoroutine(&self->base, DataSaved(self));
    // The averaged data comes from the lists; this line supplies only the accompanying fields,
    // such as the number used as prefix. A listed meter gives its current line, otherwise the line
    // of the last point is used.
    const int index = IndexOfDevice(StringOf(self->deviceId));
    const std::vector<std::string> fields = SplitLine(index >= 0 ? ReadingLine(index) : StringOf(self->lastLine));
    const SaveStamp stamp{DatePartOf(ShortDateText()), &LongTimeText};
    const ReportTexts reports = BuildPointReports(CopySeries(self->lists), fields, stamp);
    const std::string prefix = fields.empty() ? std::string() : fields[kNumberField];
    WriteReport(reports.report, prefix);
    WriteCompanion(reports.companion, prefix);
    SetText(self->countText, texts::kCountResetText);
    // Set after both writers, so an exception from either leaves the series unsaved and Save can
    // be called again.
    self->saved = true;
}

void PointAvgUpdate(PointAvgManagerScript* self)
{
    const std::string id = StringOf(self->deviceId);
    const int index = IndexOfDevice(id);
    if (index < 0)
        return;
    if (GetDeviceCheck(id))
    {
        // A working meter arms the automatic save again, so each new loss gets its own single try.
        self->lossSaveTried = false;
        Show(self->lostNotice, false);
    }
    else if (self->count >= 1 && !self->saved && !self->lossSaveTried)
    {
        SaveOnLoss(self);
    }
    else
    {
        // Reached when the check fails with no points taken, with the series already saved, or
        // after this loss's save was tried.
        Show(self->lostNotice, true);
    }
    // A null list pointer selects the live values: with count 0 the rows show the current reading,
    // from count 1 on also the series' figures.
    FillRows(RowsOf(self), SplitLine(ReadingLine(index)), self->count > 0 ? &self->lists : nullptr);
}

std::span<const DravikClassDefinition> GetPointAvgManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
