/*
 * Registers the PluginTest class with the managed runtime and drives its screen from the meter
 * link. Update polls the link's message and ID list and rewrites the buttons from them; the
 * connect handler fetches the list again and takes the index it is given as a position in it.
 * Button and ID are therefore tied by order alone.
 */
#include "Scripts/App/PluginTest.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/App/MeterLink.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/Text.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

const DravikFieldDefinition kFields[] = {
    {"messageText", "VorlaEngine.UI.Text", offsetof(PluginTestScript, messageText)},
    {"deviceButtons", "VorlaEngine.GameObject[]", offsetof(PluginTestScript, deviceButtons)},
};
const DravikMethodDefinition kMethods[] = {
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&PluginTestUpdate>},
    {"Scan", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&PluginTestScan>},
    {"StopScan", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&PluginTestStopScan>},
    {"ChooseToConnect", "System.Void", "System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&PluginTestChooseToConnect>},
};
const DravikClassDefinition kClasses[] = {
    {"", "PluginTest", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(PluginTestScript), kFields, kMethods},
};

// Null for a missing array or an index past its end, so callers need no check of their own before
// asking for a slot.
GameObjectScript* Button(PluginTestScript* self, size_t i)
{
    DravikArray* buttons = self->deviceButtons;
    return buttons != nullptr && i < dravik_array_length(buttons)
               ? reinterpret_cast<GameObjectScript*>(dravik_array_get_ref(buttons, static_cast<uint32_t>(i)))
               : nullptr;
}

size_t ButtonCount(PluginTestScript* self)
{
    return self->deviceButtons != nullptr ? dravik_array_length(self->deviceButtons) : 0;
}
} // namespace

void PluginTestUpdate(PluginTestScript* self)
{
    SetText(self->messageText, GetBleMessage());
    const std::vector<std::string> ids = DeviceIds();
    if (ids.empty())
    {
        for (size_t i = 0; i < ButtonCount(self); ++i)
            Show(Button(self, i), false);
        return;
    }
    // The shorter of the two lists ends the loop: with 7 IDs and 5 buttons, the IDs at positions 5
    // and 6 get no button.
    for (size_t j = 0; j < ids.size() && j < ButtonCount(self); ++j)
    {
        GameObjectScript* button = Button(self, j);
        if (IsNull(button))
            continue;
        Show(button, true);
        SetText(GetComponentInChildren<UIScripts::TextScript>(button, false), ids[j]);
        DravikString* name = dravik_string_new_len(ids[j].data(), ids[j].size());
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_name(System.String)", reinterpret_cast<DravikObject*>(button), name);
        Log(ids[j]);
    }
}

void PluginTestScan(PluginTestScript*)
{
    StartScan();
}

void PluginTestStopScan(PluginTestScript*)
{
    StopScan();
}

void PluginTestChooseToConnect(PluginTestScript*, int32_t index)
{
    // The list may have changed since the buttons were drawn, so the index is checked against the
    // current one. A negative index, or index 3 with 3 IDs, connects nothing.
    const std::vector<std::string> ids = DeviceIds();
    if (index >= 0 && static_cast<size_t>(index) < ids.size())
        ChooseToConnect(ids[static_cast<size_t>(index)]);
}

std::span<const DravikClassDefinition> GetPluginTestScriptClasses()
{
    return kClasses;
}
} // namespace App
