#include "Scripts/App/HomeManager.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/UI/Text.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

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
void Indicate(GameObjectScript* icon, const std::string& field, const char* on, const char* off)
{
    if (field == off)
        Show(icon, false);
    else if (field == on)
        Show(icon, true);
}

void Construct(HomeManagerScript* self)
{
    self->showVelocity = self->showVolume = self->showTemperature = self->showHumidity = true;
    self->showWetBulb = self->showDewPoint = self->showCO2 = true;
}

#define VORLA_HOME_SWITCH(Name, field)                             \
    void Set##Name(HomeManagerScript* self) { self->field = true; } \
    void SetNo##Name(HomeManagerScript* self) { self->field = false; }
VORLA_HOME_SWITCH(Vel, showVelocity)
VORLA_HOME_SWITCH(Vol, showVolume)
VORLA_HOME_SWITCH(Temp, showTemperature)
VORLA_HOME_SWITCH(RH, showHumidity)
VORLA_HOME_SWITCH(WBT, showWetBulb)
VORLA_HOME_SWITCH(DP, showDewPoint)
VORLA_HOME_SWITCH(CO2, showCO2)
#undef VORLA_HOME_SWITCH

constexpr const char* kGameObjects = "VorlaEngine.GameObject[]";
constexpr const char* kTexts = kLabelArrayClassName;
const DravikFieldDefinition kFields[] = {
    {"deviceCards", kGameObjects, offsetof(HomeManagerScript, deviceCards)},
    {"cardTitles", kTexts, offsetof(HomeManagerScript, cardTitles)},
    {"cardReadings", kTexts, offsetof(HomeManagerScript, cardReadings)},
    {"indicator2Icons", kGameObjects, offsetof(HomeManagerScript, indicator2Icons)},
    {"indicator1Icons", kGameObjects, offsetof(HomeManagerScript, indicator1Icons)},
    {"lostMarkers", kGameObjects, offsetof(HomeManagerScript, lostMarkers)},
    {"showVelocity", "System.Boolean", offsetof(HomeManagerScript, showVelocity)},
    {"showVolume", "System.Boolean", offsetof(HomeManagerScript, showVolume)},
    {"showTemperature", "System.Boolean", offsetof(HomeManagerScript, showTemperature)},
    {"showHumidity", "System.Boolean", offsetof(HomeManagerScript, showHumidity)},
    {"showWetBulb", "System.Boolean", offsetof(HomeManagerScript, showWetBulb)},
    {"showDewPoint", "System.Boolean", offsetof(HomeManagerScript, showDewPoint)},
    {"showCO2", "System.Boolean", offsetof(HomeManagerScript, showCO2)},
};
#define VORLA_HOME_SWITCH_METHODS(Name)                                                                         \
    {"Set" #Name, "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&Set##Name>},                 \
    {                                                                                                            \
        "SetNo" #Name, "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&SetNo##Name>             \
    }
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&HomeManagerUpdate>},
    VORLA_HOME_SWITCH_METHODS(Vel),
    VORLA_HOME_SWITCH_METHODS(Vol),
    VORLA_HOME_SWITCH_METHODS(Temp),
    VORLA_HOME_SWITCH_METHODS(RH),
    VORLA_HOME_SWITCH_METHODS(WBT),
    VORLA_HOME_SWITCH_METHODS(DP),
    VORLA_HOME_SWITCH_METHODS(CO2),
};
#undef VORLA_HOME_SWITCH_METHODS
const DravikClassDefinition kClasses[] = {
    {"", "HomeManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(HomeManagerScript), kFields, kMethods},
};
} // namespace

bool HomeReadings(const HomeManagerScript& s, const std::vector<std::string>& fields, std::string& text)
{
    const std::string& system = fields[kUnitSystemField];
    const bool metric = system == texts::kMetricMarker;
    if (!metric && system != texts::kImperialMarker)
        return false;
    const Units units = metric ? UnitsOf(system, fields[kVolumeUnitField]) : Units::kImperial;
    const Model model = ModelOf(fields[kModelField]);
    const bool humid = model == Model::kHumidity || model == Model::kCo2;
    struct Line
    {
        Quantity quantity;
        bool shown;
    };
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
    const std::vector<std::string> ids = DeviceIds();
    if (ids.empty())
    {
        for (size_t i = 0; i < CardCount(self->deviceCards); ++i)
            Show(At<GameObjectScript>(self->deviceCards, i), false);
        return;
    }
    if (PresenceCount() == 0)
        return;
    const size_t cards = CardCount(self->deviceCards);
    for (size_t i = 0; i < ids.size() && i < cards; ++i)
    {
        if (GetDeviceCheck(ids[i]))
        {
            Show(At<GameObjectScript>(self->lostMarkers, i), false);
        }
        else
        {
            Show(At<GameObjectScript>(self->lostMarkers, i), true);
            StartScan();
            return;
        }
        const std::vector<std::string> fields = ReadingFields(static_cast<int>(i));
        if (fields.size() < meterprotocol::kReadingLineFields)
            continue;
        Show(At<GameObjectScript>(self->deviceCards, i), true);
        SetLabel(At<LabelScript>(self->cardTitles, i),
                 texts::kCardTitlePrefix + fields[kNumberField] + texts::kCardTitleSeparator + fields[kNameField]);
        Indicate(At<GameObjectScript>(self->indicator1Icons, i), fields[kIndicator1Field], texts::kIndicator1On, texts::kIndicator1Off);
        Indicate(At<GameObjectScript>(self->indicator2Icons, i), fields[kIndicator2Field], texts::kIndicator2On, texts::kIndicator2Off);
        std::string readings;
        if (HomeReadings(*self, fields, readings))
            SetLabel(At<LabelScript>(self->cardReadings, i), readings);
    }
}

std::span<const DravikClassDefinition> GetHomeManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
