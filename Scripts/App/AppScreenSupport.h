#pragma once
// What every screen of the app shares: the engine's null test on the scene
// references it holds, showing and hiding objects, setting texts, the log,
// the clock texts of the reports, and the managed lists of its series.
// Main thread.

#include "Scripts/App/AveragingReports.h"
#include "Scripts/App/ScriptFieldTables.h"
#include "Scripts/Engine/GameObjectScripts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DravikString;

namespace Scrivo
{
struct TextScript;
}
namespace UIScripts
{
struct TextScript;
}

namespace App
{
// The rich texts the screens set: canvas rich texts (ScrivaneUGUI) through
// their base class. Counters, times and test-screen texts stay legacy texts.
typedef Scrivo::TextScript LabelScript;
// The managed types of those fields, one and an array.
inline constexpr const char* kLabelClassName = "Scrivo.SCV_Text";
inline constexpr const char* kLabelArrayClassName = "Scrivo.SCV_Text[]";
// The legacy texts' managed type.
inline constexpr const char* kLegacyTextClassName = "VorlaEngine.UI.Text";

bool IsNull(const void* engineObject);
// Nothing for a null (or destroyed) object.
void Show(VorlaEngineScripts::GameObjectScript* gameObject, bool active);
bool ActiveInHierarchy(VorlaEngineScripts::GameObjectScript* gameObject);
// Sets a rich or a legacy text; nothing for null.
void SetLabel(LabelScript* label, const std::string& text);
void SetLabel(UIScripts::TextScript* text, const std::string& value);
void SetText(UIScripts::TextScript* text, const std::string& value);
// The UTF-16 units of a text as a label held it or was given it; unknown
// until then. Whoever changes the text clears it.
struct HeldLabelText
{
    std::u16string units;
    bool known = false;
};
// As SetLabel, for a text set again every frame: once held knows the text's
// units, the label's are compared with them directly.
void SetLabel(LabelScript* label, const std::string& text, HeldLabelText& held);
// Two runs of UTF-16 units alike, in one memcmp: the traits' compare goes unit by unit.
bool SameUnits(std::u16string_view a, std::u16string_view b);
// The text of a rich or a legacy text, "" for null.
std::string LabelText(LabelScript* label);
std::string LabelText(UIScripts::TextScript* text);
void Log(const std::string& message);
// UTF-8 of a managed string, "" for null.
std::string StringOf(DravikString* text);

// "h:mm:ss tt" of the local time now; the short date "M/d/yyyy".
std::string LongTimeText();
std::string ShortDateText();

// The eight managed lists of an averaging screen: List<string> of times,
// List<float> per float quantity, List<int> for CO2.
struct SeriesLists
{
    DravikObject* times;
    DravikObject* values[kQuantityCount];   // CO2's is List<int>
};
SeriesLists NewSeriesLists();
void ClearSeriesLists(const SeriesLists& lists);
// One sample from a split reading line, with the time now.
void AddSample(const SeriesLists& lists, const std::vector<std::string>& fields);
Series CopySeries(const SeriesLists& lists);
int32_t SeriesCount(const SeriesLists& lists);

// Fills a screen's seven rows from a split line: the live view with
// statistics null, the statistics view otherwise. Unknown unit system: the
// rows are left alone.
struct ScreenRows
{
    VorlaEngineScripts::GameObjectScript* const* rows;
    LabelScript* const* units;
    LabelScript* const* values;
};
void FillRows(const ScreenRows& screen, const std::vector<std::string>& fields, const SeriesLists* statistics);

// The averaging screens' script fields of each quantity, one line a row in
// quantity order: its row object, unit label, value text and recorded list
// (with the list's type).
struct AveragingRowFields
{
    const char* row;
    const char* unit;
    const char* value;
    const char* list;
    const char* listType;
};
inline constexpr const char* kFloatListType = "System.Collections.Generic.List`1<System.Single>";
inline constexpr AveragingRowFields kAveragingRowFields[kQuantityCount] = {
    {"velocityRow", "velocityUnit", "velocityText", "velocities", kFloatListType},
    {"volumeRow", "volumeUnit", "volumeText", "volumes", kFloatListType},
    {"temperatureRow", "temperatureUnit", "temperatureText", "temperatures", kFloatListType},
    {"humidityRow", "humidityUnit", "humidityText", "humidities", kFloatListType},
    {"co2Row", "co2Unit", "co2Text", "co2Values", "System.Collections.Generic.List`1<System.Int32>"},
    {"wetBulbRow", "wetBulbUnit", "wetBulbText", "wetBulbs", kFloatListType},
    {"dewPointRow", "dewPointUnit", "dewPointText", "dewPoints", kFloatListType},
};
// A screen's row fields from the table: row objects, unit labels, value
// texts, the series' times, then the recorded lists.
template <class Script>
constexpr auto AveragingFieldsOf()
{
    return JoinFields(
        ColumnFields<&AveragingRowFields::row>(kAveragingRowFields, offsetof(Script, rows), {"VorlaEngine.GameObject"}),
        ColumnFields<&AveragingRowFields::unit>(kAveragingRowFields, offsetof(Script, units), {kLabelClassName}),
        ColumnFields<&AveragingRowFields::value>(kAveragingRowFields, offsetof(Script, values), {kLabelClassName}),
        Fields({{"times", offsetof(Script, lists.times), {"System.Collections.Generic.List`1<System.String>", kDravikFieldPrivate}}}),
        ColumnFields<&AveragingRowFields::list, &AveragingRowFields::listType>(kAveragingRowFields, offsetof(Script, lists.values),
                                                                               kDravikFieldPrivate));
}

// Splits a reading line on ",".
std::vector<std::string> SplitLine(const std::string& line);
} // namespace App
