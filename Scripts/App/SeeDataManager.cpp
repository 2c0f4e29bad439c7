/*
 * Shows the live readings of one meter and opens its settings screens once a connection stands.
 * Update does both jobs: it splits the meter's current line into the labels and rows, then follows
 * an opening that a button handler has requested. The handlers only ask for a connection and, for
 * an opening, set a pending flag; the screen change itself happens in a later Update. When the
 * meter is no longer listed or its check fails, the home screen takes over.
 */
#include "Scripts/App/SeeDataManager.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/App/DeviceScreens.h"
#include "Scripts/App/MeterLink.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;
// Stops the build if deviceId leaves the offset it has in DeviceScreenScript, so an object of this
// class can also be read through that struct.
static_assert(offsetof(SeeDataManagerScript, deviceId) == offsetof(DeviceScreenScript, deviceId));

// The member's name doubles as the managed field's name, so renaming a struct member renames the
// field the runtime sees.
#define VORLA_FIELD(name, type) {#name, type, offsetof(SeeDataManagerScript, name)}
#define VORLA_OBJECT(name) VORLA_FIELD(name, "VorlaEngine.GameObject")
#define VORLA_LABEL(name) VORLA_FIELD(name, kLabelClassName)
const DravikFieldDefinition kFields[] = {
    VORLA_FIELD(deviceId, "System.String"),
    VORLA_OBJECT(homeScreen),
    VORLA_LABEL(nameText),
    VORLA_LABEL(numberText),
    VORLA_LABEL(velocityText),
    VORLA_LABEL(volumeText),
    VORLA_LABEL(temperatureText),
    VORLA_LABEL(humidityText),
    VORLA_LABEL(wetBulbText),
    VORLA_LABEL(dewPointText),
    VORLA_LABEL(co2Text),
    VORLA_OBJECT(indicator2Icon),
    VORLA_OBJECT(indicator1Icon),
    VORLA_OBJECT(humidityRow),
    VORLA_OBJECT(wetBulbRow),
    VORLA_OBJECT(dewPointRow),
    VORLA_OBJECT(co2Row),
    VORLA_OBJECT(connectPanel),
    VORLA_OBJECT(retryButton),
    VORLA_OBJECT(generalSettingScreen),
    VORLA_OBJECT(areaSettingScreen),
    VORLA_LABEL(stateText),
    {"openGeneralPending", "System.Boolean", offsetof(SeeDataManagerScript, openGeneralPending), kDravikFieldPrivate},
    {"openAreaPending", "System.Boolean", offsetof(SeeDataManagerScript, openAreaPending), kDravikFieldPrivate},
};
#undef VORLA_LABEL
#undef VORLA_OBJECT
#undef VORLA_FIELD
const DravikMethodDefinition kMethods[] = {
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&SeeDataUpdate>},
    {"GeneralSetting", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&SeeDataGeneralSetting>},
    {"AreaSetting", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&SeeDataAreaSetting>},
    {"Retry", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&SeeDataRetry>},
};
const DravikClassDefinition kClasses[] = {
    {"", "SeeDataManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(SeeDataManagerScript), kFields, kMethods},
};

GameObjectScript* Self(SeeDataManagerScript* self)
{
    return GetGameObject(&self->base.base.base);
}

void LeaveForHome(SeeDataManagerScript* self)
{
    Show(self->homeScreen, true);
    Show(Self(self), false);
}

// A field that equals neither marker leaves the icon as it was.
void ShowIndicator(GameObjectScript* icon, const std::string& field, const char* on, const char* off)
{
    if (field == on)
        Show(icon, true);
    else if (field == off)
        Show(icon, false);
}

void SetQuantity(LabelScript* label, const std::string& field, const char* unit)
{
    std::string text;
    const FormatArg args[] = {FormatArg::Text(field), FormatArg::Text(unit)};
    texts::QuantityText().AppendTo(text, args);
    SetLabel(label, text);
}

// The fields are indexed without checks, so the caller must have made sure that the line has at
// least kReadingLineFields of them.
void ShowReadings(SeeDataManagerScript* self, const std::vector<std::string>& fields)
{
    SetLabel(self->nameText, fields[kNameField]);
    SetLabel(self->numberText, texts::kDataNumberPrefix + fields[kNumberField]);
    ShowIndicator(self->indicator1Icon, fields[kIndicator1Field], texts::kIndicator1On, texts::kIndicator1Off);
    ShowIndicator(self->indicator2Icon, fields[kIndicator2Field], texts::kIndicator2On, texts::kIndicator2Off);
    // With an unknown unit system the name, number and indicators are already updated, while the
    // quantities keep their earlier text and rows.
    const std::string& system = fields[kUnitSystemField];
    if (system != texts::kMetricMarker && system != texts::kImperialMarker)
        return;
    // Metric volume takes its unit from field 13; any other marker keeps the text.
    const Units units = system == texts::kImperialMarker ? Units::kImperial : UnitsOf(system, fields[kVolumeUnitField]);
    // When UnitsOf gives kNone, the volume is skipped because its unit is unknown, and the other
    // quantities are labelled as for kMetricA.
    const Units shown = units == Units::kNone ? Units::kMetricA : units;
    auto field = [&](Quantity q) -> const std::string& { return fields[static_cast<size_t>(kQuantityField[q])]; };
    SetQuantity(self->velocityText, field(kVelocity), texts::UnitLabel(kVelocity, shown));
    SetQuantity(self->temperatureText, field(kTemperature), texts::UnitLabel(kTemperature, shown));
    if (units != Units::kNone)
        SetQuantity(self->volumeText, field(kVolume), texts::UnitLabel(kVolume, units));
    const Model model = ModelOf(fields[kModelField]);
    // The CO2 model includes the humidity rows: kHumidity shows three of the rows below, kCo2 all
    // four, and any other model none.
    const bool humid = model == Model::kHumidity || model == Model::kCo2;
    const struct
    {
        Quantity quantity;
        LabelScript* text;
        GameObjectScript* row;
        bool shown;
    } rows[] = {
        {kHumidity, self->humidityText, self->humidityRow, humid},
        {kWetBulb, self->wetBulbText, self->wetBulbRow, humid},
        {kDewPoint, self->dewPointText, self->dewPointRow, humid},
        {kCo2, self->co2Text, self->co2Row, model == Model::kCo2},
    };
    // Rows are hidden as well as shown on each pass, so they follow the model in the current line.
    // A hidden row's label is not rewritten.
    for (const auto& row : rows)
    {
        Show(row.row, row.shown);
        if (row.shown)
            SetQuantity(row.text, field(row.quantity), texts::UnitLabel(row.quantity, shown));
    }
}

// The bridge reports a refused or dropped connection as "disconnected".
bool IsFailureMessage(const std::string& message)
{
    return message == meterprotocol::kDisconnectedText || message == meterprotocol::kConnectFailedText;
}

// One pending opening: the panel, the state message, and the settings screen
// once the meter is connected.
void FollowConnection(SeeDataManagerScript* self, bool& pending, GameObjectScript* settingScreen)
{
    Show(self->connectPanel, true);
    const std::string message = GetBleMessage();
    SetLabel(self->stateText, message);
    if (IsFailureMessage(message))
    {
        // The flag stays set after a failure, so Update keeps following the same opening and a
        // retry can still complete it.
        Show(self->retryButton, true);
        return;
    }
    Show(self->retryButton, false);
    if (GetDeviceState())
    {
        // Cleared before the screen is hidden; otherwise showing this screen again would go
        // straight back to the settings.
        pending = false;
        Show(settingScreen, true);
        Show(Self(self), false);
    }
}
} // namespace

void SeeDataUpdate(SeeDataManagerScript* self)
{
    const std::string id = StringOf(self->deviceId);
    const int index = IndexOfDevice(id);
    if (index >= 0)
    {
        if (!GetDeviceCheck(id))
            LeaveForHome(self);
        const std::vector<std::string> fields = ReadingFields(index);
        // A line with too few fields is passed over whole, and the labels keep the last complete
        // reading.
        if (fields.size() >= meterprotocol::kReadingLineFields)
            ShowReadings(self, fields);
    }
    else
    {
        LeaveForHome(self);
    }
    // One opening is followed at a time. If both flags are set, the general settings go first and
    // the area settings wait until that flag is cleared. With neither set, the connect panel is
    // hidden.
    if (self->openGeneralPending)
        FollowConnection(self, self->openGeneralPending, self->generalSettingScreen);
    else if (self->openAreaPending)
        FollowConnection(self, self->openAreaPending, self->areaSettingScreen);
    else
        Show(self->connectPanel, false);
}

void SeeDataGeneralSetting(SeeDataManagerScript* self)
{
    // This only requests the connection; the flag makes the following Updates show the panel and
    // open the screen once the meter is connected.
    ChooseToConnect(StringOf(self->deviceId));
    self->openGeneralPending = true;
}

void SeeDataAreaSetting(SeeDataManagerScript* self)
{
    // While the first indicator's icon is visible the area settings stay closed: no connection is
    // requested and no flag is set.
    if (ActiveInHierarchy(self->indicator1Icon))
        return;
    ChooseToConnect(StringOf(self->deviceId));
    self->openAreaPending = true;
}

void SeeDataRetry(SeeDataManagerScript* self)
{
    // No flag is touched here, so the new attempt serves whichever opening is still pending.
    ChooseToConnect(StringOf(self->deviceId));
}

std::span<const DravikClassDefinition> GetSeeDataManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
