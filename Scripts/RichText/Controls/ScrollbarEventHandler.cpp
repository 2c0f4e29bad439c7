/*
 * Logs the click, select and deselect events of the object it sits on and keeps a flag that
 * follows selection. The handlers reach the script runtime through the method table, and the
 * interface list declares which UI events the class takes. A click logs but leaves the flag alone;
 * select sets it and deselect clears it.
 */
#include "Scripts/RichText/Controls/ScrollbarEventHandler.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/RichText/Controls/ControlTexts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include <cstddef>

namespace Scrivo
{
namespace
{
using Self = ScrollbarEventHandlerScript;
using VorlaEngineScripts::DebugLogText;
using VorlaEngineScripts::kScriptLogLog;
using VorlaEngineScripts::ObjectScript;

void OnPointerClick(Self* self, DravikObject*)
{
    DebugLogText(kScriptLogLog, kScrollbarHandlerClickMessage, reinterpret_cast<ObjectScript*>(self));
}

void OnSelect(Self* self, DravikObject*)
{
    DebugLogText(kScriptLogLog, kScrollbarHandlerSelectMessage, reinterpret_cast<ObjectScript*>(self));
    self->selected = true;
}

void OnDeselect(Self* self, DravikObject*)
{
    DebugLogText(kScriptLogLog, kScrollbarHandlerDeselectMessage, reinterpret_cast<ObjectScript*>(self));
    self->selected = false;
}

// Virtual with a new slot, as an interface implementation needs, and final, so a subclass cannot
// override the handlers.
constexpr uint32_t kHandler = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig | kDravikMethodFinal;
// Script code reads and writes the flag at this offset, directly in the native struct.
const DravikFieldDefinition kFields[] = {
    {"selected", "System.Boolean", offsetof(Self, selected), kDravikFieldPublic},
};
const DravikMethodDefinition kMethods[] = {
    {"OnPointerClick", "System.Void", "VorlaEngine.UI.PointerEventData", kHandler, DravikInstanceThunkFor<&OnPointerClick>},
    {"OnSelect", "System.Void", "VorlaEngine.UI.BaseEventData", kHandler, DravikInstanceThunkFor<&OnSelect>},
    {"OnDeselect", "System.Void", "VorlaEngine.UI.BaseEventData", kHandler, DravikInstanceThunkFor<&OnDeselect>},
};
// These names must stay in step with the handlers above: one interface for one method.
const char* const kInterfaces[] = {"VorlaEngine.UI.IPointerClickHandler", "VorlaEngine.UI.ISelectHandler", "VorlaEngine.UI.IDeselectHandler"};
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_ScrollbarEventHandler", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(Self), kFields, kMethods, {},
     kInterfaces},
};
} // namespace

std::span<const DravikClassDefinition> GetScrollbarEventHandlerScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
