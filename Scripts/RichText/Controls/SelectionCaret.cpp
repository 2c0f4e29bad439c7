#include "Scripts/RichText/Controls/SelectionCaret.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

namespace Scrivo
{
namespace
{
// Culling would hide the caret whenever the mask's rectangle misses the
// caret object's own (clear, text-sized) rectangle; clipping still applies.
void Cull(SelectionCaretScript*, VorlaEngineScripts::RectScript, bool) {}

constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
const DravikMethodDefinition kMethods[] = {
    {"Cull", "System.Void", "VorlaEngine.Rect,System.Boolean", kPublicOverride, DravikInstanceThunkFor<&Cull>},
};
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_SelectionCaret", "VorlaEngine.UI.MaskableGraphic", kDravikClassPublic, sizeof(SelectionCaretScript), {}, kMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetSelectionCaretScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
