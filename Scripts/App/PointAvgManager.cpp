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
    self->lossSaveTried = true;
    static DravikMethod* const save = dravik_class_get_method_from_name(AppClass("PointAvgManager"), "Save", 0);
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(save, self, nullptr, &exception);
    Show(self->lostNotice, true);
    if (exception != nullptr)
        dravik_raise_exception(exception);
}

constexpr const char* kRowNames[kQuantityCount] = {"velocityRow", "volumeRow", "temperatureRow", "humidityRow",
                                                   "co2Row", "wetBulbRow", "dewPointRow"};
constexpr const char* kUnitNames[kQuantityCount] = {"velocityUnit", "volumeUnit", "temperatureUnit", "humidityUnit",
                                                    "co2Unit", "wetBulbUnit", "dewPointUnit"};
constexpr const char* kValueNames[kQuantityCount] = {"velocityText", "volumeText", "temperatureText", "humidityText",
                                                     "co2Text", "wetBulbText", "dewPointText"};
constexpr const char* kListNames[kQuantityCount] = {"velocities", "volumes", "temperatures", "humidities",
                                                    "co2Values", "wetBulbs", "dewPoints"};
constexpr const char* kFloatList = "System.Collections.Generic.List`1<System.Single>";

#define VORLA_ROW_FIELDS(i)                                                                                                       \
    {kRowNames[i], "VorlaEngine.GameObject", static_cast<uint32_t>(offsetof(PointAvgManagerScript, rows) + (i) * sizeof(void*))}
#define VORLA_UNIT_FIELDS(i) {kUnitNames[i], kLabelType, static_cast<uint32_t>(offsetof(PointAvgManagerScript, units) + (i) * sizeof(void*))}
#define VORLA_VALUE_FIELDS(i) \
    {kValueNames[i], kLabelType, static_cast<uint32_t>(offsetof(PointAvgManagerScript, values) + (i) * sizeof(void*))}
#define VORLA_LIST_FIELDS(i)                                                                                          \
    {kListNames[i], (i) == kCo2 ? "System.Collections.Generic.List`1<System.Int32>" : kFloatList,                   \
     static_cast<uint32_t>(offsetof(PointAvgManagerScript, lists.values) + (i) * sizeof(void*)), kDravikFieldPrivate}
constexpr const char* kLabelType = kLabelClassName;
const DravikFieldDefinition kFields[] = {
    {"deviceId", "System.String", offsetof(PointAvgManagerScript, deviceId)},
    {"countText", "VorlaEngine.UI.Text", offsetof(PointAvgManagerScript, countText)},
    VORLA_ROW_FIELDS(0), VORLA_ROW_FIELDS(1), VORLA_ROW_FIELDS(2), VORLA_ROW_FIELDS(3), VORLA_ROW_FIELDS(4), VORLA_ROW_FIELDS(5),
    VORLA_ROW_FIELDS(6),
    VORLA_UNIT_FIELDS(0), VORLA_UNIT_FIELDS(1), VORLA_UNIT_FIELDS(2), VORLA_UNIT_FIELDS(3), VORLA_UNIT_FIELDS(4), VORLA_UNIT_FIELDS(5),
    VORLA_UNIT_FIELDS(6),
    VORLA_VALUE_FIELDS(0), VORLA_VALUE_FIELDS(1), VORLA_VALUE_FIELDS(2), VORLA_VALUE_FIELDS(3), VORLA_VALUE_FIELDS(4),
    VORLA_VALUE_FIELDS(5), VORLA_VALUE_FIELDS(6),
    {"times", "System.Collections.Generic.List`1<System.String>", offsetof(PointAvgManagerScript, lists.times), kDravikFieldPrivate},
    VORLA_LIST_FIELDS(0), VORLA_LIST_FIELDS(1), VORLA_LIST_FIELDS(2), VORLA_LIST_FIELDS(3), VORLA_LIST_FIELDS(4), VORLA_LIST_FIELDS(5),
    VORLA_LIST_FIELDS(6),
    {"count", "System.Int32", offsetof(PointAvgManagerScript, count), kDravikFieldPrivate},
    {"saved", "System.Boolean", offsetof(PointAvgManagerScript, saved), kDravikFieldPrivate},
    {"lossSaveTried", "System.Boolean", offsetof(PointAvgManagerScript, lossSaveTried), kDravikFieldPrivate},
    {"lostNotice", "VorlaEngine.GameObject", offsetof(PointAvgManagerScript, lostNotice)},
    {"savedNotice", "VorlaEngine.GameObject", offsetof(PointAvgManagerScript, savedNotice)},
    {"lastLine", "System.String", offsetof(PointAvgManagerScript, lastLine), kDravikFieldPrivate},
};
#undef VORLA_ROW_FIELDS
#undef VORLA_UNIT_FIELDS
#undef VORLA_VALUE_FIELDS
#undef VORLA_LIST_FIELDS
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
    if (index < 0 || self->count >= kMaxPoints || !GetDeviceCheck(id))
        return;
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
    if (self->count == 0 || self->saved)
        return;
    StartCoroutine(&self->base, DataSaved(self));
    const int index = IndexOfDevice(StringOf(self->deviceId));
    const std::vector<std::string> fields = SplitLine(index >= 0 ? ReadingLine(index) : StringOf(self->lastLine));
    const SaveStamp stamp{DatePartOf(ShortDateText()), &LongTimeText};
    const ReportTexts reports = BuildPointReports(CopySeries(self->lists), fields, stamp);
    const std::string prefix = fields.empty() ? std::string() : fields[kNumberField];
    WriteReport(reports.report, prefix);
    WriteCompanion(reports.companion, prefix);
    SetText(self->countText, texts::kCountResetText);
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
        self->lossSaveTried = false;
        Show(self->lostNotice, false);
    }
    else if (self->count >= 1 && !self->saved && !self->lossSaveTried)
    {
        SaveOnLoss(self);
    }
    else
    {
        Show(self->lostNotice, true);
    }
    FillRows(RowsOf(self), SplitLine(ReadingLine(index)), self->count > 0 ? &self->lists : nullptr);
}

std::span<const DravikClassDefinition> GetPointAvgManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
