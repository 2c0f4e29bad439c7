/*
 * Turns a typed area, diameter or length and width into one kind of write to the meter, and keeps
 * a label in step with the area the meter reports. The Set_ methods only raise a pending flag;
 * AreaSettingUpdate passes the flags to the shared pacing and runs the send it picks, or a
 * parameter read. All three sends end in SendArea, which builds its command on the parameter
 * tokens last read, so nothing is written until a read has been answered. The tables at the top
 * expose the struct and these functions to the script runtime by name.
 */
#include "Scripts/App/AreaSettingManager.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/App/DeviceScreens.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/App/ScriptFieldTables.h"
#include "Scripts/App/SettingEntries.h"
#include "Scripts/App/SettingScreens.h"

#include <cstdio>

namespace App
{
namespace
{
using namespace VorlaEngineScripts;
// Stops the build if deviceId leaves the offset it has in DeviceScreenScript, so the id is found
// at the same place through either struct.
static_assert(offsetof(AreaSettingManagerScript, deviceId) == offsetof(DeviceScreenScript, deviceId));

constexpr const char* kInputType = "VorlaEngine.UI.InputField";
constexpr const char* kUnitLabelNames[] = {"unitLabel1", "unitLabel2", "unitLabel3", "unitLabel4", "unitLabel5", "unitLabel6"};
// Six names must match the six pointers of unitLabels, since the names are laid over that array
// one by one.
static_assert(std::size(kUnitLabelNames) == sizeof(AreaSettingManagerScript::unitLabels) / sizeof(void*));
// Ties each script field name to its offset and type. The unitLabels array appears to scripts as
// six separate fields, unitLabel1 being element 0. A member added to the struct needs an entry
// here to be visible by name.
constexpr auto kFields = FieldDefinitions(
    Fields({{"deviceId", offsetof(AreaSettingManagerScript, deviceId), {"System.String"}},
            {"numberText", offsetof(AreaSettingManagerScript, numberText), {kLabelClassName}}}),
    ArrayFields(kUnitLabelNames, offsetof(AreaSettingManagerScript, unitLabels), {kLabelClassName}),
    Fields({{"areaInput", offsetof(AreaSettingManagerScript, areaInput), {kInputType}},
            {"diameterInput", offsetof(AreaSettingManagerScript, diameterInput), {kInputType}},
            {"lengthInput", offsetof(AreaSettingManagerScript, lengthInput), {kInputType}},
            {"widthInput", offsetof(AreaSettingManagerScript, widthInput), {kInputType}},
            {"areaText", offsetof(AreaSettingManagerScript, areaText), {kLabelClassName}},
            {"setAreaPending", offsetof(AreaSettingManagerScript, setAreaPending), {"System.Boolean", kDravikFieldPrivate}},
            {"setDiameterPending", offsetof(AreaSettingManagerScript, setDiameterPending), {"System.Boolean", kDravikFieldPrivate}},
            {"setLwPending", offsetof(AreaSettingManagerScript, setLwPending), {"System.Boolean", kDravikFieldPrivate}},
            {"tickTimer", offsetof(AreaSettingManagerScript, tickTimer), {"System.Single", kDravikFieldPrivate}},
            {"waitPanel", offsetof(AreaSettingManagerScript, waitPanel), {"VorlaEngine.GameObject"}}}));
// Set_Area, Set_Diameter and Set_LW only queue a change, while their underscore twins send at
// once, past the pacing.
const DravikMethodDefinition kMethods[] = {
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&AreaSettingUpdate>},
    {"Set_Area", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingSetArea>},
    {"Set_Diameter", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingSetDiameter>},
    {"Set_LW", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingSetLW>},
    {"_SetArea", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingSendArea>},
    {"_SetDiameter", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingSendDiameter>},
    {"_SetLW", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingSendLW>},
    {"GetData", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingGetData>},
    {"SetSN", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingSetSN>},
    {"DisConnect", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AreaSettingDisConnect>},
};
const DravikClassDefinition kClasses[] = {
    {"", "AreaSettingManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(AreaSettingManagerScript), kFields, kMethods},
};

// Two upper-case hex digits, zero padded: 10 gives "0A" and 255 gives "FF". Three chars hold the
// digits and the terminator, so no uint8_t is cut short.
std::string UnitCodeText(uint8_t code)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02X", code);
    return text;
}

// Common end of the three writes. An entry that gave no area, or a meter whose parameters are not
// known yet, sends nothing.
void SendArea(AreaSettingManagerScript* self, std::optional<int32_t> area)
{
    const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens();
    if (!area || !tokens)
        return;
    DoSendData(StringOf(self->deviceId), AreaWriteCommand(*tokens, *area));
}

// Writes the reported area in the format of the meter's own unit. Without tokens, or with a unit
// code that is neither imperial nor metric, the label keeps its last text.
void ShowReportedArea(AreaSettingManagerScript* self)
{
    const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens();
    if (!tokens)
        return;
    const std::string& unit = (*tokens)[1];
    // Compared as text, so the token has to use the same upper-case two-digit form that
    // UnitCodeText makes.
    const bool imperial = unit == UnitCodeText(meterprotocol::kUnitImperial);
    if (!imperial && unit != UnitCodeText(meterprotocol::kUnitMetric))
        return;
    std::string text;
    const FormatArg args[] = {FormatArg::Int(ReportedArea(*tokens))};
    texts::AreaFormat(imperial).AppendTo(text, args);
    SetLabel(self->areaText, text);
}
} // namespace

void AreaSettingUpdate(AreaSettingManagerScript* self)
{
    // The flags go through an array because PaceScreen works on a list; they are copied back
    // afterwards so that what it changes there is kept.
    bool pending[] = {self->setAreaPending, self->setDiameterPending, self->setLwPending};
    const PacingStep step = PaceScreen(self->tickTimer, pending, self->waitPanel);
    self->setAreaPending = pending[0];
    self->setDiameterPending = pending[1];
    self->setLwPending = pending[2];
    if (step.send == PacingStep::kReadRequest)
        AreaSettingGetData(self);
    else if (step.send == PacingStep::kChange)
    {
        // step.change is an index into pending, so this table must keep the same order: 0 area, 1
        // diameter, 2 length and width.
        void (*const sends[])(AreaSettingManagerScript*) = {&AreaSettingSendArea, &AreaSettingSendDiameter, &AreaSettingSendLW};
        sends[step.change](self);
    }
    // Runs on every update, whatever was sent, so a newly reported area shows without any request
    // from the user.
    ShowReportedArea(self);
}

void AreaSettingSetArea(AreaSettingManagerScript* self)
{
    self->setAreaPending = true;
}

void AreaSettingSetDiameter(AreaSettingManagerScript* self)
{
    self->setDiameterPending = true;
}

void AreaSettingSetLW(AreaSettingManagerScript* self)
{
    self->setLwPending = true;
}

void AreaSettingSendArea(AreaSettingManagerScript* self)
{
    SendArea(self, WholeNumberEntry(EntryText(self->areaInput).c_str()));
}

void AreaSettingSendDiameter(AreaSettingManagerScript* self)
{
    const std::optional<int32_t> diameter = WholeNumberEntry(EntryText(self->diameterInput).c_str());
    // DiameterArea is asked only when the entry is a whole number, and its own result is optional
    // too; either way an empty value makes SendArea do nothing.
    SendArea(self, diameter ? DiameterArea(*diameter) : std::nullopt);
}

void AreaSettingSendLW(AreaSettingManagerScript* self)
{
    const std::optional<int32_t> length = WholeNumberEntry(EntryText(self->lengthInput).c_str());
    const std::optional<int32_t> width = WholeNumberEntry(EntryText(self->widthInput).c_str());
    // Both entries must be whole numbers; with just one of them filled in, nothing is sent.
    SendArea(self, length && width ? LengthWidthArea(*length, *width) : std::nullopt);
}

// Asks the meter for its parameters; the answer is what CurrentParameterTokens later hands to
// SendArea and ShowReportedArea.
void AreaSettingGetData(AreaSettingManagerScript* self)
{
    DoSendData(StringOf(self->deviceId), meterprotocol::kReadParametersCommand);
}

// Fills the number label and the six unit labels from the device's latest reading. An unknown
// device or a reading too short to hold the unit system changes nothing.
void AreaSettingSetSN(AreaSettingManagerScript* self)
{
    const int index = IndexOfDevice(StringOf(self->deviceId));
    if (index < 0)
        return;
    const std::vector<std::string> fields = ReadingFields(index);
    if (fields.size() <= kUnitSystemField)
        return;
    SetLabel(self->numberText, texts::kAreaNumberPrefix + fields[kNumberField] + texts::kAreaNumberSuffix);
    const std::string& system = fields[kUnitSystemField];
    // The number is already shown by now, so an unknown unit marker leaves just the unit labels as
    // they were.
    const bool imperial = system == texts::kImperialMarker;
    if (!imperial && system != texts::kMetricMarker)
        return;
    for (int i = 0; i < 6; ++i)
        SetLabel(self->unitLabels[i], texts::AreaUnitLabel(i, imperial));
}

// Empties the four entries, so old numbers do not stay in them, then drops the connection of this
// screen's device.
void AreaSettingDisConnect(AreaSettingManagerScript* self)
{
    for (UIScripts::InputFieldScript* field : {self->areaInput, self->diameterInput, self->lengthInput, self->widthInput})
        ClearEntry(field);
    Disconnect(StringOf(self->deviceId));
}

std::span<const DravikClassDefinition> GetAreaSettingManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
