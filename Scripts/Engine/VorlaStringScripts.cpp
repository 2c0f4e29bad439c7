#include "Scripts/Engine/VorlaStringScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

namespace VorlaEngineScripts
{
namespace
{
DravikString* Format(DravikString* format, DravikArray* args)
{
    if (args == nullptr)
        return dravik_string_format(format, nullptr, 0);
    return dravik_string_format(format, dravik_array_data<DravikObject*>(args), (int32_t)dravik_array_length(args));
}

const DravikMethodDefinition kVorlaStringMethods[] = {
    {"Format", "System.String", "System.String,System.Object[]", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Format>},
};

const DravikClassDefinition kVorlaStringClasses[] = {
    {"VorlaEngine", "VorlaString", nullptr, kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract, sizeof(DravikObject), {},
     kVorlaStringMethods},
};
} // namespace

DravikString* FormatValues(const char* format, std::initializer_list<DravikObject*> values)
{
    static DravikClass* const objectClass = dravik_class_from_name(dravik_get_corlib(), "System", "Object");
    DravikArray* args = dravik_array_new(objectClass, (uint32_t)values.size());
    uint32_t i = 0;
    for (DravikObject* value : values)
        dravik_array_set_ref(args, i++, value);
    return Format(dravik_string_new(format), args);
}

std::span<const DravikClassDefinition> GetVorlaStringScriptClasses()
{
    return kVorlaStringClasses;
}
} // namespace VorlaEngineScripts
