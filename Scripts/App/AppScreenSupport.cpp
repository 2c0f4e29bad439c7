/*
 * Gives the app's screens their shared helpers: null-tolerant access to engine objects and labels,
 * time and date texts, and the lists of recorded samples. A line from a meter is split into
 * fields, AddSample appends them to the managed lists, and FillRows writes the same fields to the
 * screen, with statistics over those lists when they are passed. Quantities index the lists, the
 * rows and the field table alike, and CO2 is the one kept as an integer throughout.
 */
#include "Scripts/App/AppScreenSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/Text.h"

#include <cstring>
#include <ctime>

namespace App
{
namespace
{
using VorlaEngineScripts::GameObjectScript;
using VorlaEngineScripts::ObjectScript;

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

std::string Element(DravikObject* list, int32_t i)
{
    // The address is that of the slot in the list, which holds a string reference, hence the extra
    // dereference.
    return StringOf(*static_cast<DravikString**>(dravik_list_element_addr(list, i)));
}

const std::string& Field(const std::vector<std::string>& fields, int index)
{
    // Static because a reference to it is returned and must outlive the call.
    static const std::string kEmpty;
    // A short line yields empty text for its missing fields. A negative index turns into a huge
    // unsigned one and ends up there too.
    return static_cast<size_t>(index) < fields.size() ? fields[static_cast<size_t>(index)] : kEmpty;
}

std::vector<float> Floats(DravikObject* list)
{
    std::vector<float> out(static_cast<size_t>(dravik_list_count(list)));
    // Slots are read as raw floats with no conversion, so the list must have been made with Single
    // elements. Ints has the same condition for Int32.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = *static_cast<float*>(dravik_list_element_addr(list, static_cast<int32_t>(i)));
    return out;
}

std::vector<int32_t> Ints(DravikObject* list)
{
    std::vector<int32_t> out(static_cast<size_t>(dravik_list_count(list)));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = *static_cast<int32_t*>(dravik_list_element_addr(list, static_cast<int32_t>(i)));
    return out;
}
} // namespace

bool IsNull(const void* engineObject)
{
    return VorlaEngineScripts::CompareBaseObjects(static_cast<ObjectScript*>(const_cast<void*>(engineObject)), nullptr);
}

void Show(GameObjectScript* gameObject, bool active)
{
    if (!IsNull(gameObject))
        VorlaEngineScripts::SetActive(gameObject, active);
}

bool ActiveInHierarchy(GameObjectScript* gameObject)
{
    // The null test must come first, as the engine call needs a live object.
    return !IsNull(gameObject) && VorlaEngineScripts::GetActiveInHierarchy(gameObject);
}

// A text already holding the value is left alone: the setters would find it
// unchanged anyway, but only after a new managed string was made for it.
void SetText(UIScripts::TextScript* text, const std::string& value)
{
    if (!IsNull(text) && !dravik_string_equal_utf8(text->m_Text, value.data(), value.size()))
        UIScripts::TextSetText(text, dravik_string_new_len(value.data(), value.size()));
}

void SetLabel(LabelScript* label, const std::string& text)
{
    if (!IsNull(label) && !dravik_string_equal_utf8(label->m_text, text.data(), text.size()))
        Scrivo::TextSetText(label, dravik_string_new_len(text.data(), text.size()));
}

bool SameUnits(std::u16string_view a, std::u16string_view b)
{
    // Sizes are compared first, so memcmp reads within both texts. The empty case skips it because
    // an empty view may carry a null pointer, and the length is in bytes, two per unit.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// Avoids converting and comparing UTF-8 on repeated calls by keeping the label's UTF-16 units in
// held. While held.known is set, text is not compared at all: a label that still shows the held
// units is left alone. A caller must therefore clear known, or use another held, whenever text
// changes.
void SetLabel(LabelScript* label, const std::string& text, HeldLabelText& held)
{
    if (IsNull(label))
        return;
    const DravikString* now = label->m_text;
    if (held.known)
    {
        // Fails when something else has changed the label since, and the text is then written
        // again below.
        if (now != nullptr && SameUnits(std::u16string_view(now->chars, size_t(now->length)), held.units))
            return;
    }
    else if (dravik_string_equal_utf8(now, text.data(), text.size()))
    {
        held.units.assign(now->chars, size_t(now->length));
        held.known = true;
        return;
    }
    DravikString* made = dravik_string_new_len(text.data(), text.size());
    held.known = made != nullptr;
    // The units are copied from the managed string, so held stays usable after that string is
    // collected.
    if (made != nullptr)
        held.units.assign(made->chars, size_t(made->length));
    Scrivo::TextSetText(label, made);
}

void SetLabel(UIScripts::TextScript* text, const std::string& value)
{
    SetText(text, value);
}

std::string LabelText(LabelScript* label)
{
    return IsNull(label) ? std::string() : StringOf(label->m_text);
}

std::string LabelText(UIScripts::TextScript* text)
{
    return IsNull(text) ? std::string() : StringOf(text->m_Text);
}

std::string StringOf(DravikString* text)
{
    return text != nullptr ? dravik_string_to_utf8(text) : std::string();
}

void Log(const std::string& message)
{
    VorlaEngineScripts::DebugLogText(3, message.c_str());
}

std::string LongTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Hours 0 and 12 both become 12, and 15 becomes 3. At 15:04:09 the result is 3:04:09 PM, and
    // at 00:05:00 it is 12:05:00 AM.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char text[32];
    std::snprintf(text, sizeof(text), "%d:%02d:%02d %s", hour, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

std::string ShortDateText()
{
    return corlib_short_date_text(corlib_local_date());
}

std::vector<std::string> SplitLine(const std::string& line)
{
    return SplitAtEvery(line, ',');
}

SeriesLists NewSeriesLists()
{
    SeriesLists lists{};
    lists.times = dravik_list_new(CorlibClass("String"), 0);
    // The element types chosen here are what AddSample writes and what Ints and Floats read back.
    // Changing one quantity's type means changing all of these places.
    for (int q = 0; q < kQuantityCount; ++q)
        lists.values[q] = dravik_list_new(CorlibClass(q == kCo2 ? "Int32" : "Single"), 0);
    return lists;
}

void ClearSeriesLists(const SeriesLists& lists)
{
    dravik_list_clear(lists.times);
    for (DravikObject* list : lists.values)
        dravik_list_clear(list);
}

// Each call adds one entry to the times and one to every value list, which keeps them equally
// long, so that an index means the same sample in all of them. A field the line lacks is parsed as
// empty text, not skipped.
void AddSample(const SeriesLists& lists, const std::vector<std::string>& fields)
{
    const std::string time = LongTimeText();
    dravik_list_add(lists.times, dravik_string_new_len(time.data(), time.size()));
    for (int q = 0; q < kQuantityCount; ++q)
    {
        const std::string& field = Field(fields, kQuantityField[q]);
        if (q == kCo2)
        {
            int32_t value = ParseSampleInt(field);
            // Numbers are passed by address because the list copies the value itself, whereas the
            // time string above is passed as a reference.
            dravik_list_add(lists.values[q], &value);
        }
        else
        {
            float value = ParseSampleFloat(field);
            dravik_list_add(lists.values[q], &value);
        }
    }
}

int32_t SeriesCount(const SeriesLists& lists)
{
    // The times stand for every list, which holds as long as samples are added and cleared only
    // together.
    return dravik_list_count(lists.times);
}

// The result owns plain native copies, so later changes to the managed lists do not reach it.
Series CopySeries(const SeriesLists& lists)
{
    Series series;
    for (int32_t i = 0; i < dravik_list_count(lists.times); ++i)
        series.times.push_back(Element(lists.times, i));
    for (int q = 0; q < kQuantityCount; ++q)
        if (q == kCo2)
            series.co2 = Ints(lists.values[q]);
        else
            series.values[q] = Floats(lists.values[q]);
    return series;
}

namespace
{
// Without statistics the text is the live field alone. With them, the field is followed by
// average, minimum and maximum, worked out anew from the whole list on each call.
std::string RowValue(Quantity q, const std::string& field, const SeriesLists* statistics)
{
    std::string text;
    if (statistics == nullptr)
    {
        const FormatArg args[] = {FormatArg::Text(field)};
        texts::LiveFormat().AppendTo(text, args);
        return text;
    }
    DravikObject* list = statistics->values[q];
    // The first argument stays the live reading; the three zeros are replaced in either branch
    // below.
    FormatArg args[4] = {FormatArg::Text(field), FormatArg::Int(0), FormatArg::Int(0), FormatArg::Int(0)};
    if (q == kCo2)
    {
        const std::vector<int32_t> values = Ints(list);
        const IntStatistics s = StatisticsOf(values.data(), values.size());
        args[1] = FormatArg::Int(s.average);
        args[2] = FormatArg::Int(s.minimum);
        args[3] = FormatArg::Int(s.maximum);
    }
    else
    {
        const std::vector<float> values = Floats(list);
        const FloatStatistics s = StatisticsOf(values.data(), values.size());
        args[1] = FormatArg::Float(s.average);
        args[2] = FormatArg::Float(s.minimum);
        args[3] = FormatArg::Float(s.maximum);
    }
    texts::StatisticsFormat(q).AppendTo(text, args);
    return text;
}
} // namespace

// Writes one meter line into a screen's rows. The unit system and the model in that line decide
// the labels and which rows are visible.
void FillRows(const ScreenRows& screen, const std::vector<std::string>& fields, const SeriesLists* statistics)
{
    const std::string& system = Field(fields, kUnitSystemField);
    const bool metric = system == texts::kMetricMarker;
    // A line with neither marker changes nothing, so the rows keep their last contents.
    if (!metric && system != texts::kImperialMarker)
        return;
    // The volume unit field is consulted for metric lines only; imperial has a single set of
    // units.
    const Units units = metric ? UnitsOf(system, Field(fields, kVolumeUnitField)) : Units::kImperial;
    const Model model = ModelOf(Field(fields, kModelField));
    // A CO2 model also counts as humid: it shows humidity, wet bulb, dew point and CO2, while a
    // kHumidity model shows the first three and hides CO2.
    const bool humid = model == Model::kHumidity || model == Model::kCo2;
    for (int q = 0; q < kQuantityCount; ++q)
    {
        const Quantity quantity = static_cast<Quantity>(q);
        bool shown = true;
        if (q == kHumidity || q == kWetBulb || q == kDewPoint)
            shown = humid;
        else if (q == kCo2)
            shown = model == Model::kCo2;
        // Quantities numbered below kHumidity do not depend on the model, so their rows are never
        // switched here. This relies on the order of the Quantity values.
        if (q >= kHumidity)
            Show(screen.rows[q], shown);
        // Hidden rows need no text. A volume without a known unit keeps its row as it is, with the
        // old label and value.
        if (!shown || (q == kVolume && units == Units::kNone))
            continue;
        SetLabel(screen.units[q], texts::UnitLabel(quantity, units));
        SetLabel(screen.values[q], RowValue(quantity, Field(fields, kQuantityField[q]), statistics));
    }
}
} // namespace App
