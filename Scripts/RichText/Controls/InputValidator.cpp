/*
 * Registers the abstract validator class with the script runtime and gives native code one call
 * that reaches a subclass's Validate.
 */
#include "Scripts/RichText/Controls/InputValidator.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

namespace Scrivo
{
namespace
{
constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig | kDravikMethodAbstract;
const DravikMethodDefinition kMethods[] = {
    {"Validate", "System.Char", "System.String&,System.Int32&,System.Char", kAbstract, nullptr},
};
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_InputValidator", "VorlaEngine.ScriptableObject", kDravikClassPublic | kDravikClassAbstract, sizeof(InputValidatorScript),
     {}, kMethods},
};
} // namespace

char16_t InputValidatorValidate(InputValidatorScript* validator, DravikString*& text, int32_t& pos, char16_t ch)
{
    // Looked up once, on the first call, by name and parameter count. This is the abstract base
    // method; the virtual invoke finds the override from the validator's own class, so one cached
    // handle serves different subclasses.
    static DravikMethod* const validate = dravik_class_get_method_from_name(RichTextClass("SCV_InputValidator"), "Validate", 3);
    // An argument is passed by address, so the override's writes to the two by-reference
    // parameters land in the caller's variables.
    void* arguments[] = {&text, &pos, &ch};
    return dravik_runtime_invoke_virtual_result<char16_t>(validate, reinterpret_cast<DravikObject*>(validator), arguments);
}

std::span<const DravikClassDefinition> GetInputValidatorScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
