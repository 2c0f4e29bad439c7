#include "Scripts/App/AreaSettingManager.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/App/DeviceScreens.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/App/SettingEntries.h"
#include "Scripts/App/SettingScreens.h"

#include <cstdio>

namespace App
{
namespace
{
using namespace VorlaEngineScripts;
static_assert(offsetof(AreaSettingManagerScript, deviceId) == offsetof(DeviceScreenScript, deviceId));

constexpr const char* kInputType = "VorlaEngine.UI.InputField";
#define VORLA_FIELD(name, type) {#name, type, offsetof(AreaSettingManagerScript, name)}
#define VORLA_UNIT_LABEL(i) \
    {"unitLabel" #i, kLabelClassName, static_cast<uint32_t>(offsetof(AreaSettingManagerScript, unitLabels) + ((i) - 1) * sizeof(void*))}
const DravikFieldDefinition kFields[] = {
    VORLA_FIELD(deviceId, "System.String"),
    VORLA_FIELD(numberText, kLabelClassName),
    VORLA_UNIT_LABEL(1), VORLA_UNIT_LABEL(2), VORLA_UNIT_LABEL(3), VORLA_UNIT_LABEL(4), VORLA_UNIT_LABEL(5), VORLA_UNIT_LABEL(6),
    VORLA_FIELD(areaInput, kInputType),
    VORLA_FIELD(diameterInput, kInputType),
    VORLA_FIELD(lengthInput, kInputType),
    VORLA_FIELD(widthInput, kInputType),
    VORLA_FIELD(areaText, kLabelClassName),
    {"setAreaPending", "System.Boolean", offsetof(AreaSettingManagerScript, setAreaPending), kDravikFieldPrivate},
    {"setDiameterPending", "System.Boolean", offsetof(AreaSettingManagerScript, setDiameterPending), kDravikFieldPrivate},
    {"setLwPending", "System.Boolean", offsetof(AreaSettingManagerScript, setLwPending), kDravikFieldPrivate},
    {"tickTimer", "System.Single", offsetof(AreaSettingManagerScript, tickTimer), kDravikFieldPrivate},
    VORLA_FIELD(waitPanel, "VorlaEngine.GameObject"),
};
#undef VORLA_UNIT_LABEL
#undef VORLA_FIELD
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

std::string UnitCodeText(uint8_t code)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02X", code);
    return text;
}

void SendArea(AreaSettingManagerScript* self, std::optional<int32_t> area)
{
    const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens();
    if (!area || !tokens)
        return;
    DoSendData(StringOf(self->deviceId), AreaWriteCommand(*tokens, *area));
}

void ShowReportedArea(AreaSettingManagerScript* self)
{
    const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens();
    if (!tokens)
        return;
    const std::string& unit = (*tokens)[1];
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
    bool pending[] = {self->setAreaPending, self->setDiameterPending, self->setLwPending};
    const PacingStep step = PaceScreen(self->tickTimer, pending, self->waitPanel);
    self->setAreaPending = pending[0];
    self->setDiameterPending = pending[1];
    self->setLwPending = pending[2];
    if (step.send == PacingStep::kReadRequest)
        AreaSettingGetData(self);
    else if (step.send == PacingStep::kChange)
    {
        void (*const sends[])(AreaSettingManagerScript*) = {&AreaSettingSendArea, &AreaSettingSendDiameter, &AreaSettingSendLW};
        sends[step.change](self);
    }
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
    SendArea(self, diameter ? DiameterArea(*diameter) : std::nullopt);
}

void AreaSettingSendLW(AreaSettingManagerScript* self)
{
    const std::optional<int32_t> length = WholeNumberEntry(EntryText(self->lengthInput).c_str());
    const std::optional<int32_t> width = WholeNumberEntry(EntryText(self->widthInput).c_str());
    SendArea(self, length && width ? LengthWidthArea(*length, *width) : std::nullopt);
}

void AreaSettingGetData(AreaSettingManagerScript* self)
{
    DoSendData(StringOf(self->deviceId), meterprotocol::kReadParametersCommand);
}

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
    const bool imperial = system == texts::kImperialMarker;
    if (!imperial && system != texts::kMetricMarker)
        return;
    for (int i = 0; i < 6; ++i)
        SetLabel(self->unitLabels[i], texts::AreaUnitLabel(i, imperial));
}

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
