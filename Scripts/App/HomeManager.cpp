/*
 * Turns the plug-in's reading lines into card texts and describes the screen's class to the
 * managed runtime. HomeManagerUpdate walks one index through the plug-in's lists and the script's
 * parallel card arrays, refreshes that index's held line and calls HomeReadings only when the line
 * or the switches changed. The held lines and texts live outside the script object, in one store
 * for the process. The setter methods, the switch bits and the managed switch fields are all built
 * from the rows of kSwitches.
 */
#include "Scripts/App/HomeManager.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/App/ScriptFieldTables.h"
#include "Scripts/UI/Text.h"

#include <memory>
#include <utility>

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

// Element i, or null when the array is missing or too short; each array is checked against its own
// length.
template<class T>
T* At(DravikArray* array, size_t i)
{
    return array != nullptr && i < dravik_array_length(array) ? reinterpret_cast<T*>(dravik_array_get_ref(array, static_cast<uint32_t>(i)))
                                                               : nullptr;
}

size_t CardCount(DravikArray* cards)
{
    return cards != nullptr ? dravik_array_length(cards) : 0;
}

// On marker: shown; off marker: hidden; any other text: unchanged.
void Indicate(GameObjectScript* icon, std::string_view field, const char* on, const char* off)
{
    if (field == off)
        Show(icon, false);
    else if (field == on)
        Show(icon, true);
}

// The managed constructor: a new screen starts with every switch on, and the setters turn
// quantities off.
void Construct(HomeManagerScript* self)
{
    self->showVelocity = self->showVolume = self->showTemperature = self->showHumidity = true;
    self->showWetBulb = self->showDewPoint = self->showCO2 = true;
}

// The seven switches in field order, one line each: the field and the two
// methods that set it true and false.
struct HomeSwitch
{
    const char* field;
    size_t offset;
    const char* setOn;
    const char* setOff;
};
// A row's position is also its bit in SwitchesOf and its place in the method table. Construct and
// HomeReadings name the switches themselves, so a new row needs a line there too.
constexpr HomeSwitch kSwitches[] = {
    {"showVelocity", offsetof(HomeManagerScript, showVelocity), "SetVel", "SetNoVel"},
    {"showVolume", offsetof(HomeManagerScript, showVolume), "SetVol", "SetNoVol"},
    {"showTemperature", offsetof(HomeManagerScript, showTemperature), "SetTemp", "SetNoTemp"},
    {"showHumidity", offsetof(HomeManagerScript, showHumidity), "SetRH", "SetNoRH"},
    {"showWetBulb", offsetof(HomeManagerScript, showWetBulb), "SetWBT", "SetNoWBT"},
    {"showDewPoint", offsetof(HomeManagerScript, showDewPoint), "SetDP", "SetNoDP"},
    {"showCO2", offsetof(HomeManagerScript, showCO2), "SetCO2", "SetNoCO2"},
};
constexpr size_t kSwitchCount = sizeof(kSwitches) / sizeof(kSwitches[0]);

// The row and the value are template arguments because a thunk is made for one fixed function:
// SetSwitch<2, false> clears showTemperature and is registered as SetNoTemp.
template <size_t I, bool On>
void SetSwitch(HomeManagerScript* self)
{
    *reinterpret_cast<bool*>(reinterpret_cast<char*>(self) + kSwitches[I].offset) = On;
}

constexpr const char* kGameObjects = "VorlaEngine.GameObject[]";
constexpr const char* kTexts = kLabelArrayClassName;
constexpr auto kFields = FieldDefinitions(Fields({{"deviceCards", offsetof(HomeManagerScript, deviceCards), {kGameObjects}},
                                                  {"cardTitles", offsetof(HomeManagerScript, cardTitles), {kTexts}},
                                                  {"cardReadings", offsetof(HomeManagerScript, cardReadings), {kTexts}},
                                                  {"indicator2Icons", offsetof(HomeManagerScript, indicator2Icons), {kGameObjects}},
                                                  {"indicator1Icons", offsetof(HomeManagerScript, indicator1Icons), {kGameObjects}},
                                                  {"lostMarkers", offsetof(HomeManagerScript, lostMarkers), {kGameObjects}}}),
                                          TableFields<&HomeSwitch::field, &HomeSwitch::offset>(kSwitches, {"System.Boolean"}));

// The constructor and Update, then each switch's two methods.
template <size_t... I>
constexpr std::array<DravikMethodDefinition, 2 + 2 * sizeof...(I)> HomeMethods(std::index_sequence<I...>)
{
    constexpr DravikMethodThunk on[] = {DravikInstanceThunkFor<&SetSwitch<I, true>>...};
    constexpr DravikMethodThunk off[] = {DravikInstanceThunkFor<&SetSwitch<I, false>>...};
    std::array<DravikMethodDefinition, 2 + 2 * sizeof...(I)> methods{};
    methods[0] = {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>};
    methods[1] = {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&HomeManagerUpdate>};
    for (size_t i = 0; i < sizeof...(I); ++i)
    {
        // Row i fills slots 2 + 2i and 3 + 2i after the two fixed methods: row 6, showCO2, takes
        // 14 and 15, the last of the 16.
        methods[2 + 2 * i] = {kSwitches[i].setOn, "System.Void", "", kDravikMethodPublic, on[i]};
        methods[3 + 2 * i] = {kSwitches[i].setOff, "System.Void", "", kDravikMethodPublic, off[i]};
    }
    return methods;
}
constexpr auto kMethods = HomeMethods(std::make_index_sequence<kSwitchCount>());
const DravikClassDefinition kClasses[] = {
    {"", "HomeManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(HomeManagerScript), kFields, kMethods},
};
// The seven switches as bits, in field order.
uint8_t SwitchesOf(const HomeManagerScript& self)
{
    // One byte has room for eight rows. With only showVelocity and showCO2 on, bits 0 and 6 give 1
    // + 64 = 65.
    uint8_t bits = 0;
    for (size_t i = 0; i < kSwitchCount; ++i)
        if (*reinterpret_cast<const bool*>(reinterpret_cast<const char*>(&self) + kSwitches[i].offset))
            bits |= uint8_t(1u << i);
    return bits;
}

// A card's reading as last read and the texts made of it: most frames bring
// the line of the frame before, and the same line under the same switches
// makes the same texts. Whether the labels still hold them is asked anew.
struct HeldCard
{
    HeldReading reading;
    std::string title;
    std::string readings;
    HeldLabelText titleUnits;
    HeldLabelText readingsUnits;
    bool hasReadings = false;
    bool textsMade = false;
    uint8_t switches = 0;
};

// Kept by card index for the process's life: each one is checked against the
// list's line before it is used, so nothing needs resetting. Main thread.
HeldCard& HeldCardAt(size_t i)
{
    // Held by pointer because a HeldReading can't be moved: its fields point into its own line,
    // and growing the vector moves just the pointers.
    static std::vector<std::unique_ptr<HeldCard>> held;
    while (held.size() <= i)
        held.push_back(std::make_unique<HeldCard>());
    return *held[i];
}
} // namespace

bool HomeReadings(const HomeManagerScript& s, std::span<const std::string_view> fields, std::string& text)
{
    const std::string_view system = fields[kUnitSystemField];
    const bool metric = system == texts::kMetricMarker;
    // Leaves before text is cleared, so a refused line keeps the text of the one before.
    if (!metric && system != texts::kImperialMarker)
        return false;
    // The volume unit field counts only for metric lines. When it yields kNone, the volume line is
    // dropped below.
    const Units units = metric ? UnitsOf(system, fields[kVolumeUnitField]) : Units::kImperial;
    const Model model = ModelOf(fields[kModelField]);
    const bool humid = model == Model::kHumidity || model == Model::kCo2;
    struct Line
    {
        Quantity quantity;
        bool shown;
    };
    // The rows' order is the order in the text, not that of the switches: temperature comes before
    // volume. With all switches on, a kHumidity meter can get the first six lines, and only kCo2
    // gets the seventh.
    const Line lines[] = {
        {kVelocity, s.showVelocity},
        {kTemperature, s.showTemperature},
        {kVolume, s.showVolume && units != Units::kNone},
        {kHumidity, s.showHumidity && humid},
        {kWetBulb, s.showWetBulb && humid},
        {kDewPoint, s.showDewPoint && humid},
        {kCo2, s.showCO2 && model == Model::kCo2},
    };
    text.clear();
    for (const Line& line : lines)
    {
        if (!line.shown)
            continue;
        const FormatArg args[] = {FormatArg::Text(fields[kQuantityField[line.quantity]])};
        texts::HomeLine(line.quantity, units).ContinueInPlace(text, args);
    }
    return true;
}

void HomeManagerUpdate(HomeManagerScript* self)
{
    if (GetDeviceState())
        return;
    const size_t devices = static_cast<size_t>(DeviceCount());
    if (devices == 0)
    {
        for (size_t i = 0; i < CardCount(self->deviceCards); ++i)
            Show(At<GameObjectScript>(self->deviceCards, i), false);
        return;
    }
    // With meters listed but no presence entries, no meter is judged silent and the cards stay as
    // last drawn.
    if (PresenceCount() == 0)
        return;
    const size_t cards = CardCount(self->deviceCards);
    for (size_t i = 0; i < devices && i < cards; ++i)
    {
        if (GetDeviceCheckAt(static_cast<int>(i)))
        {
            Show(At<GameObjectScript>(self->lostMarkers, i), false);
        }
        else
        {
            // A silent meter ends this frame's pass: with the second of three silent, card 0 is
            // redrawn, card 1 gets its marker and card 2 waits.
            Show(At<GameObjectScript>(self->lostMarkers, i), true);
            StartScan();
            return;
        }
        HeldCard& card = HeldCardAt(i);
        // Runs before the fields are used, since a changed line rebuilds the views; texts made
        // from the old line are then stale.
        if (ReadingFields(static_cast<int>(i), card.reading))
            card.textsMade = false;
        const std::vector<std::string_view>& fields = card.reading.fields;
        // A short or missing line skips the card here, before its fields are indexed below and,
        // unchecked, in HomeReadings.
        if (fields.size() < meterprotocol::kReadingLineFields)
            continue;
        Show(At<GameObjectScript>(self->deviceCards, i), true);
        // After a line change textsMade stays false until the readings are made too, so both texts
        // are renewed. The title depends on no switch, so a switch change alone doesn't rebuild
        // it.
        if (!card.textsMade)
        {
            card.title.assign(texts::kCardTitlePrefix).append(fields[kNumberField]).append(texts::kCardTitleSeparator).append(fields[kNameField]);
            card.titleUnits.known = false;
        }
        SetLabel(At<LabelScript>(self->cardTitles, i), card.title, card.titleUnits);
        Indicate(At<GameObjectScript>(self->indicator1Icons, i), fields[kIndicator1Field], texts::kIndicator1On, texts::kIndicator1Off);
        Indicate(At<GameObjectScript>(self->indicator2Icons, i), fields[kIndicator2Field], texts::kIndicator2On, texts::kIndicator2Off);
        const uint8_t switches = SwitchesOf(*self);
        if (!card.textsMade || card.switches != switches)
        {
            // A refusal is remembered as well: the same line isn't tried again until it or a
            // switch changes.
            card.hasReadings = HomeReadings(*self, fields, card.readings);
            card.readingsUnits.known = false;
            card.switches = switches;
            card.textsMade = true;
        }
        if (card.hasReadings)
            SetLabel(At<LabelScript>(self->cardReadings, i), card.readings, card.readingsUnits);
    }
}

std::span<const DravikClassDefinition> GetHomeManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
