/*
 * Shows and changes the general settings of the meter named by deviceId. A button's method just
 * marks a change as pending; Update lets PaceScreen pick at most one step per call, then sends the
 * marked change or a read request. The unit, offset and pressure commands are built on the
 * parameter tokens last received, so those changes wait for a successful read, while the name can
 * be written without one. When no change is sent, Update refreshes the model rows and labels.
 * Leaving the main page disconnects the meter and resets the screen.
 */
#include "Scripts/App/GeneralSettingManager.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/App/DeviceScreens.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/App/ScriptFieldTables.h"
#include "Scripts/App/SettingEntries.h"
#include "Scripts/App/SettingScreens.h"
#include "Scripts/UI/InputField.h"

#include <cstdio>

namespace App
{
namespace
{
using namespace VorlaEngineScripts;
// Code that treats this screen as a DeviceScreenScript reaches the ID at that struct's offset, so
// the build stops if the field moves.
static_assert(offsetof(GeneralSettingManagerScript, deviceId) == offsetof(DeviceScreenScript, deviceId));

constexpr const char* kInputType = "VorlaEngine.UI.InputField";
constexpr const char* kObjectType = "VorlaEngine.GameObject";
constexpr const char* kEditPageNames[] = {"editPage1", "editPage2", "editPage3", "editPage4"};
constexpr const char* kNumberTextNames[] = {"numberText1", "numberText2", "numberText3", "numberText4"};
// The runtime sees each array as separately named fields, with editPages[0] as editPage1. The
// counts must agree, or a name would point past the array or an element would have no field.
static_assert(std::size(kEditPageNames) == sizeof(GeneralSettingManagerScript::editPages) / sizeof(void*));
static_assert(std::size(kNumberTextNames) == sizeof(GeneralSettingManagerScript::numberTexts) / sizeof(void*));
constexpr auto kFields = FieldDefinitions(
    Fields({{"deviceId", offsetof(GeneralSettingManagerScript, deviceId), {"System.String"}},
            {"waitPanel", offsetof(GeneralSettingManagerScript, waitPanel), {kObjectType}},
            {"tickTimer", offsetof(GeneralSettingManagerScript, tickTimer), {"System.Single", kDravikFieldPrivate}},
            {"rhOffsetRow", offsetof(GeneralSettingManagerScript, rhOffsetRow), {kObjectType}},
            {"co2OnlyRow", offsetof(GeneralSettingManagerScript, co2OnlyRow), {kObjectType}},
            {"rhOffsetText", offsetof(GeneralSettingManagerScript, rhOffsetText), {kLabelClassName}},
            {"pressureText", offsetof(GeneralSettingManagerScript, pressureText), {kLabelClassName}},
            {"unitText", offsetof(GeneralSettingManagerScript, unitText), {kLabelClassName}},
            {"deviceNameText", offsetof(GeneralSettingManagerScript, deviceNameText), {kLabelClassName}},
            {"setNamePending", offsetof(GeneralSettingManagerScript, setNamePending), {"System.Boolean", kDravikFieldPrivate}},
            {"setUnitPending", offsetof(GeneralSettingManagerScript, setUnitPending), {"System.Boolean", kDravikFieldPrivate}},
            {"setRhPending", offsetof(GeneralSettingManagerScript, setRhPending), {"System.Boolean", kDravikFieldPrivate}},
            {"setPressurePending", offsetof(GeneralSettingManagerScript, setPressurePending), {"System.Boolean", kDravikFieldPrivate}},
            {"previousScreen", offsetof(GeneralSettingManagerScript, previousScreen), {kObjectType}},
            {"mainPage", offsetof(GeneralSettingManagerScript, mainPage), {kObjectType}}}),
    ArrayFields(kEditPageNames, offsetof(GeneralSettingManagerScript, editPages), {kObjectType}),
    ArrayFields(kNumberTextNames, offsetof(GeneralSettingManagerScript, numberTexts), {kLabelClassName}),
    Fields({{"nameInput", offsetof(GeneralSettingManagerScript, nameInput), {kInputType}},
            {"unitChoiceA", offsetof(GeneralSettingManagerScript, unitChoiceA), {kObjectType}},
            {"unitChoiceB", offsetof(GeneralSettingManagerScript, unitChoiceB), {kObjectType}},
            {"rhInput", offsetof(GeneralSettingManagerScript, rhInput), {kInputType}},
            {"pressureInput", offsetof(GeneralSettingManagerScript, pressureInput), {kInputType}}}));
// The names without underscores mark a change as pending, while those starting with underscores
// send it at once. SetDeviceNameSN is neither: it fills the number labels.
const DravikMethodDefinition kMethods[] = {
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&GeneralSettingUpdate>},
    {"SetDeviceName", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSetDeviceName>},
    {"SetUnit", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSetUnit>},
    {"SetRH", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSetRH>},
    {"AbsPressure", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingAbsPressure>},
    {"_SetDeviceName", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSendDeviceName>},
    {"__SetUnit", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSendUnit>},
    {"__SetRH", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSendRH>},
    {"__AbsPressure", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSendAbsPressure>},
    {"GetData", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingGetData>},
    {"SetDeviceNameSN", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingSetDeviceNameSN>},
    {"ReturnButton", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingReturnButton>},
    {"DisConnect", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingDisConnect>},
    {"Reset", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GeneralSettingReset>},
};
const DravikClassDefinition kClasses[] = {
    {"", "GeneralSettingManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(GeneralSettingManagerScript), kFields, kMethods},
};

// The least number of characters in a name to be written. Shorter names are filled up to it, but
// longer ones are not cut.
constexpr size_t kNameLength = 6;

// Gives two uppercase hex digits, such as "0A" for 10, the form in which the unit token is
// compared. A byte needs at most two digits, so three characters hold them and the terminator.
std::string UnitCodeText(uint8_t code)
{
    char text[3];
    std::snprintf(text, sizeof(text), "%02X", code);
    return text;
}

void Send(GeneralSettingManagerScript* self, const std::string& command)
{
    DoSendData(StringOf(self->deviceId), command);
}

void ShowModelRows(GeneralSettingManagerScript* self)
{
    const int index = IndexOfDevice(StringOf(self->deviceId));
    if (index < 0)
        return;
    // The reading must reach as far as the model field. Until it does, the rows keep their last
    // state rather than being hidden.
    const std::vector<std::string> fields = ReadingFields(index);
    if (fields.size() <= kModelField)
        return;
    // The rows build up by model: the basic one shows neither, the humidity one shows the offset
    // row, and the CO2 one shows both. An unrecognised model changes nothing.
    switch (ModelOf(fields[kModelField]))
    {
        case Model::kBasic: Show(self->rhOffsetRow, false), Show(self->co2OnlyRow, false); break;
        case Model::kHumidity: Show(self->rhOffsetRow, true), Show(self->co2OnlyRow, false); break;
        case Model::kCo2: Show(self->rhOffsetRow, true), Show(self->co2OnlyRow, true); break;
        case Model::kNone: break;
    }
}

void ShowParameters(GeneralSettingManagerScript* self)
{
    // Without parameter tokens the labels keep their earlier text. The code reads tokens up to
    // t[9], so CurrentParameterTokens has to deliver at least ten when it delivers any.
    if (const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens())
    {
        const std::vector<std::string>& t = *tokens;
        std::string offset;
        // The offset and the pressure each span two tokens, 6 with 7 and 8 with 9, which the
        // helpers combine into one number.
        const FormatArg offsetArgs[] = {FormatArg::Float(ReportedOffset(t[6], t[7]))};
        texts::OffsetFormat().AppendTo(offset, offsetArgs);
        SetLabel(self->rhOffsetText, offset);
        std::string pressure;
        const FormatArg pressureArgs[] = {FormatArg::Int(ReportedPressure(t[8], t[9]))};
        texts::PressureFormat().AppendTo(pressure, pressureArgs);
        SetLabel(self->pressureText, pressure);
        // The unit arrives as text, so the known codes are turned into text for the comparison.
        // Any other code leaves the label as it was.
        if (t[1] == UnitCodeText(meterprotocol::kUnitMetric))
            SetLabel(self->unitText, texts::kUnitNameMetric);
        else if (t[1] == UnitCodeText(meterprotocol::kUnitImperial))
            SetLabel(self->unitText, texts::kUnitNameImperial);
    }
    // This lies outside the token test because the device name is kept apart from the parameters
    // and can be shown without them.
    SetLabel(self->deviceNameText, texts::kDeviceNamePrefix + GetReadDeviceName());
}

// A null string becomes an empty one. The length is passed along, so a NUL character inside the
// text does not end it early.
std::u16string Utf16Of(DravikString* text)
{
    return text == nullptr ? std::u16string() : std::u16string(dravik_string_chars(text), size_t(dravik_string_length(text)));
}
} // namespace

std::string NameBytes(const std::u16string& name)
{
    std::string ascii;
    // Each UTF-16 unit outside ASCII becomes one question mark, so "Zoë" turns into "Zo?", and a
    // character stored as a surrogate pair gives two marks.
    for (char16_t c : name)
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    // The fill template is applied until the name is long enough, so it must lengthen the text at
    // each pass or the loop would not end. A name of six or more characters skips the loop.
    while (ascii.size() < kNameLength)
    {
        // The result goes into a second string because the argument is a view of ascii, which must
        // not change while it is being read.
        std::string filled;
        const FormatArg args[] = {FormatArg::Text(ascii)};
        texts::NameFill().AppendTo(filled, args);
        ascii = std::move(filled);
    }
    return ascii;
}

void GeneralSettingUpdate(GeneralSettingManagerScript* self)
{
    // The order matters: the index that PaceScreen returns in step.change also selects from the
    // sends table below, so both must list name, unit, offset and pressure alike.
    bool pending[] = {self->setNamePending, self->setUnitPending, self->setRhPending, self->setPressurePending};
    const PacingStep step = PaceScreen(self->tickTimer, pending, self->waitPanel);
    // The flags are copied back before anything is sent, so what PaceScreen did to them is kept on
    // the early return too.
    self->setNamePending = pending[0];
    self->setUnitPending = pending[1];
    self->setRhPending = pending[2];
    self->setPressurePending = pending[3];
    if (step.send == PacingStep::kReadRequest)
    {
        // A read request does not end the update; the labels are still refreshed from what is
        // already known.
        GeneralSettingGetData(self);
    }
    else if (step.send == PacingStep::kChange)
    {
        void (*const sends[])(GeneralSettingManagerScript*) = {&GeneralSettingSendDeviceName, &GeneralSettingSendUnit,
                                                               &GeneralSettingSendRH, &GeneralSettingSendAbsPressure};
        sends[step.change](self);
        // After a change the label refresh is left to a later update.
        return;
    }
    ShowModelRows(self);
    ShowParameters(self);
}

// Like the three methods after it, this sends nothing itself. Several taps before the change goes
// out amount to one, and the entry is read when it is sent, not when it is tapped.
void GeneralSettingSetDeviceName(GeneralSettingManagerScript* self)
{
    self->setNamePending = true;
}

void GeneralSettingSetUnit(GeneralSettingManagerScript* self)
{
    self->setUnitPending = true;
}

void GeneralSettingSetRH(GeneralSettingManagerScript* self)
{
    self->setRhPending = true;
}

void GeneralSettingAbsPressure(GeneralSettingManagerScript* self)
{
    self->setPressurePending = true;
}

void GeneralSettingSendDeviceName(GeneralSettingManagerScript* self)
{
    // The name write needs no parameter text.
    DravikString* text = IsNull(self->nameInput) ? nullptr : self->nameInput->m_Text;
    // A missing field or text counts as an empty name, which NameBytes fills up to the minimum
    // length.
    Send(self, NameWriteCommand(NameBytes(Utf16Of(text))));
}

void GeneralSettingSendUnit(GeneralSettingManagerScript* self)
{
    const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens();
    // The command is built from the current tokens, so without them nothing is sent.
    if (!tokens)
        return;
    // The choice is read from which of the two objects is active. The first wins if both are, and
    // nothing is sent if neither is.
    if (ActiveInHierarchy(self->unitChoiceA))
        Send(self, UnitWriteCommand(*tokens, meterprotocol::kUnitMetric));
    else if (ActiveInHierarchy(self->unitChoiceB))
        Send(self, UnitWriteCommand(*tokens, meterprotocol::kUnitImperial));
}

void GeneralSettingSendRH(GeneralSettingManagerScript* self)
{
    const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens();
    const std::optional<float> percent = DecimalNumberEntry(EntryText(self->rhInput).c_str());
    // The entry passes two stages, reading the number and converting it to tenths. If either gives
    // no value, or the parameters are missing, the request is dropped silently.
    const std::optional<int32_t> tenths = percent ? OffsetTenths(*percent) : std::nullopt;
    if (tokens && tenths)
        Send(self, OffsetWriteCommand(*tokens, *tenths));
}

void GeneralSettingSendAbsPressure(GeneralSettingManagerScript* self)
{
    const std::optional<std::vector<std::string>> tokens = CurrentParameterTokens();
    const std::optional<int32_t> entry = WholeNumberEntry(EntryText(self->pressureInput).c_str());
    // As with the offset, text that is no whole number and a number that PressureEntry refuses
    // both end in no command.
    const std::optional<int32_t> pressure = entry ? PressureEntry(*entry) : std::nullopt;
    if (tokens && pressure)
        Send(self, PressureWriteCommand(*tokens, *pressure));
}

// Update calls this on a read step, and it can also be called directly as a script method, in
// which case the pacing is bypassed.
void GeneralSettingGetData(GeneralSettingManagerScript* self)
{
    Send(self, meterprotocol::kReadParametersCommand);
    ClearReadDeviceName();
}

void GeneralSettingSetDeviceNameSN(GeneralSettingManagerScript* self)
{
    const int index = IndexOfDevice(StringOf(self->deviceId));
    const std::vector<std::string> fields = ReadingFields(index);
    // With no reading for the meter the four labels keep their text.
    if (fields.empty())
        return;
    // Label i always takes prefix i, here followed by the number from the reading;
    // GeneralSettingReset writes the same prefixes alone.
    for (int i = 0; i < 4; ++i)
        SetLabel(self->numberTexts[i], texts::kGeneralNumberPrefixes[i] + fields[kNumberField]);
}

void GeneralSettingReturnButton(GeneralSettingManagerScript* self)
{
    // On the main page the button leaves the screen and ends the connection. On an edit page it
    // just returns to the main page, keeping the connection and the typed entries.
    if (ActiveInHierarchy(self->mainPage))
    {
        GeneralSettingDisConnect(self);
        Show(self->previousScreen, true);
        Show(GetGameObject(&self->base.base.base), false);
        return;
    }
    Show(self->mainPage, true);
    for (GameObjectScript* page : self->editPages)
        Show(page, false);
}

// Disconnecting uses deviceId, which the reset leaves in place.
void GeneralSettingDisConnect(GeneralSettingManagerScript* self)
{
    Disconnect(StringOf(self->deviceId));
    GeneralSettingReset(self);
}

// Brings back the main page, bare number prefixes and empty entries. It sends nothing to the
// meter, so it can also run without a connection.
void GeneralSettingReset(GeneralSettingManagerScript* self)
{
    Show(self->mainPage, true);
    for (GameObjectScript* page : self->editPages)
        Show(page, false);
    for (int i = 0; i < 4; ++i)
        SetLabel(self->numberTexts[i], texts::kGeneralNumberPrefixes[i]);
    for (UIScripts::InputFieldScript* field : {self->nameInput, self->rhInput, self->pressureInput})
        ClearEntry(field);
}

std::span<const DravikClassDefinition> GetGeneralSettingManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
