#include "Scripts/App/TxtFileTest.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/App/AppScreenSupport.h"
#include "Scripts/App/AppTexts.h"
#include "Scripts/Engine/CoroutineScripts.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

DravikClass* StringClass()
{
    return dravik_class_from_name(dravik_get_corlib(), "System", "String");
}

void Construct(TxtFileTestScript* self)
{
    self->entries = dravik_dictionary_new(StringClass(), StringClass());
}

const DravikFieldDefinition kFields[] = {
    {"resourceText", "System.String", offsetof(TxtFileTestScript, resourceText)},
    {"entries", "System.Collections.Generic.Dictionary`2<System.String,System.String>", offsetof(TxtFileTestScript, entries)},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"Start", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&TxtFileTestStart>},
};
const DravikClassDefinition kClasses[] = {
    {"", "TxtFileTest", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(TxtFileTestScript), kFields, kMethods},
};

DravikString* Managed(const std::string& text)
{
    return dravik_string_new_len(text.data(), text.size());
}
} // namespace

void TxtFileTestStart(TxtFileTestScript* self)
{
    TextAssetScript* asset = ResourcesLoad<TextAssetScript>(dravik_string_new(texts::kTxtFileTestResourcePath));
    if (asset == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference("Object reference not set to an instance of an object"));
    self->resourceText = VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.TextAsset::get_text()", asset);
    if (self->entries == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference("Object reference not set to an instance of an object"));
    for (const std::string& line : SplitAtEvery(StringOf(self->resourceText), texts::kTxtFileTestLineSeparator))
    {
        const std::vector<std::string> parts = SplitAtEvery(line, texts::kTxtFileTestPartSeparator);
        if (parts.size() < 2)
            dravik_raise_exception(dravik_get_exception_index_out_of_range());
        DravikString* key = Managed(parts[0]);
        DravikString* found = nullptr;
        if (dravik_dictionary_try_get(self->entries, key, &found))
            dravik_raise_exception(dravik_get_exception_argument(nullptr, "An item with the same key has already been added."));
        dravik_dictionary_set(self->entries, key, Managed(parts[1]));
    }
    for (const char* name : texts::kTxtFileTestKeys)
    {
        DravikString* value = nullptr;
        if (!dravik_dictionary_try_get(self->entries, dravik_string_new(name), &value))
            dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.Collections.Generic", "KeyNotFoundException",
                                                                  "The given key was not present in the dictionary."));
        Log(StringOf(value));
    }
}

std::span<const DravikClassDefinition> GetTxtFileTestScriptClasses()
{
    return kClasses;
}
} // namespace App
