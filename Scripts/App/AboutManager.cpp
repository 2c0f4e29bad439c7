/*
 * Sizes the about screen's scroll content and handles its back button. Both read the page state
 * from which game objects are active in the hierarchy, so no separate page field has to be kept in
 * step. The tables make the two handlers callable from the engine and the user interface by name.
 */
#include "Scripts/App/AboutManager.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/App/AppScreenSupport.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

const DravikFieldDefinition kFields[] = {
    {"returnScreen", "VorlaEngine.GameObject", offsetof(AboutManagerScript, returnScreen)},
    {"mainPart1", "VorlaEngine.GameObject", offsetof(AboutManagerScript, mainPart1)},
    {"mainPart2", "VorlaEngine.GameObject", offsetof(AboutManagerScript, mainPart2)},
    {"subPage1", "VorlaEngine.GameObject", offsetof(AboutManagerScript, subPage1)},
    {"subPage2", "VorlaEngine.GameObject", offsetof(AboutManagerScript, subPage2)},
    {"contentRect", "VorlaEngine.RectTransform", offsetof(AboutManagerScript, contentRect)},
};
const DravikMethodDefinition kMethods[] = {
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&AboutManagerUpdate>},
    {"Return", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&AboutManagerReturn>},
};
const DravikClassDefinition kClasses[] = {
    {"", "AboutManager", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(AboutManagerScript), kFields, kMethods},
};
} // namespace

void AboutManagerUpdate(AboutManagerScript* self)
{
    if (IsNull(self->contentRect))
        return;
    // The current size is read first so that the width is written back unchanged; only the height
    // is replaced. This repeats on each update, so a height set elsewhere does not last.
    Vector2Script size = RectTransformGetSizeDelta(self->contentRect);
    size.y = ActiveInHierarchy(self->subPage1) ? kAboutTallHeight : kAboutHeight;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_sizeDelta(VorlaEngine.Vector2&)",
                        reinterpret_cast<DravikObject*>(self->contentRect), &size);
}

void AboutManagerReturn(AboutManagerScript* self)
{
    // One press goes up one level. With either sub-page open it restores both main parts, hides
    // both sub-pages and stops, leaving the screen itself open.
    if (ActiveInHierarchy(self->subPage1) || ActiveInHierarchy(self->subPage2))
    {
        Show(self->mainPart1, true);
        Show(self->mainPart2, true);
        Show(self->subPage1, false);
        Show(self->subPage2, false);
        return;
    }
    // Reached only from the main page: the previous screen is shown before this one is hidden.
    Show(self->returnScreen, true);
    Show(GetGameObject(&self->base.base.base), false);
}

std::span<const DravikClassDefinition> GetAboutManagerScriptClasses()
{
    return kClasses;
}
} // namespace App
