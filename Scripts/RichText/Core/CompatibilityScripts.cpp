// The script faces of the colour helpers and of the old alignment numbering
// (its result as the enum's 32-bit value until the alignment enum exists).
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/RichText/Core/ExtensionMethods.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

namespace Scrivo
{
namespace
{
// Input and result are plain 32-bit integers here, which is why the table below names both as
// System.Int32; an enum type would have to change in both places.
int32_t ScriptConvertAlignment(int32_t oldValue)
{
    return ConvertTextAlignmentEnumValues(oldValue);
}

Color32Script ScriptMultiply(Color32Script a, Color32Script b)
{
    return ExtensionMethods::Multiply(a, b);
}

Color32Script ScriptTintByFloat(Color32Script c, float tint)
{
    return ExtensionMethods::Tint(c, tint);
}

constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
const DravikMethodDefinition kCompatibilityMethods[] = {
    {"ConvertTextAlignmentEnumValues", "System.Int32", "System.Int32", kPublicStatic, DravikThunkFor<&ScriptConvertAlignment>},
};
// The type strings spell out the C++ signatures in script names, so Color32Script and float become
// VorlaEngine.Color32 and System.Single. A changed parameter needs both edited.
const DravikMethodDefinition kExtensionMethods[] = {
    {"Multiply", "VorlaEngine.Color32", "VorlaEngine.Color32,VorlaEngine.Color32", kPublicStatic, DravikThunkFor<&ScriptMultiply>},
    {"Tint", "VorlaEngine.Color32", "VorlaEngine.Color32,System.Single", kPublicStatic, DravikThunkFor<&ScriptTintByFloat>},
};
// Neither class has fields and the methods are static, so the instance size is just the object
// header.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_Compatibility", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kCompatibilityMethods},
    {kRichTextNamespace, "Scrivo_ExtensionMethods", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kExtensionMethods},
};
} // namespace

// The span points into a static table and stays valid while the program runs.
std::span<const DravikClassDefinition> GetCompatibilityScriptClasses()
{
    return kClasses;
}
} // namespace Scrivo
