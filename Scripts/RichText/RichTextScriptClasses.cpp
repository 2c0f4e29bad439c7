/*
 * Builds one script image from the class tables that the rich-text groups hand out, and looks
 * classes up in it by simple name. Registration runs in the initializer of a function-local
 * static, so the first call does the work and later calls find it done. RichTextClass uses the
 * same assembly name as the registration, so the two must change together. A new group takes
 * effect only once its getter is in the list here.
 */
#include "Scripts/RichText/RichTextScriptClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/RichText/Controls/SelectionCaret.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace Scrivo
{
const char* const kRichTextAssembly = "Scrivo.dll";
const char* const kRichTextNamespace = "Scrivo";

DravikClass* RichTextClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded(kRichTextAssembly), kRichTextNamespace, name);
}
} // namespace Scrivo

void RegisterRichTextScriptClasses()
{
    static const bool registered = [] {
        using namespace Scrivo;
        RegisterUIScriptClasses();
        DravikImage* image = dravik_image_register(kRichTextAssembly);
        const std::span<const DravikClassDefinition> groups[] = {
            GetTextHitTestingScriptClasses(),
            GetTextUtilitiesScriptClasses(),
            GetTextPoolScriptClasses(),
            GetCompatibilityScriptClasses(),
            GetAssetScriptClasses(),
            GetMaterialManagerScriptClasses(),
            GetEventManagerScriptClasses(),
            GetTextScriptClasses(),
            GetTextInfoScriptClasses(),
            GetUpdateManagerScriptClasses(),
            GetScrivaneUGUIScriptClasses(),
            GetSubMeshUIScriptClasses(),
            GetTweenScriptClasses(),
            GetDropdownScriptClasses(),
            GetScrivaneScriptClasses(),
            GetSubMeshScriptClasses(),
            GetTextContainerScriptClasses(),
            GetInputValidatorScriptClasses(),
            GetScrollbarEventHandlerScriptClasses(),
            GetInputFieldScriptClasses(),
            GetSelectionCaretScriptClasses(),
            GetDefaultControlsScriptClasses(),
        };
        bool ok = true;
        // The call stands left of && so that the remaining groups are still added after one fails.
        for (std::span<const DravikClassDefinition> group : groups)
            ok = dravik_image_add_classes(image, group) && ok;
        return ok;
    }();
    (void)registered;
}
