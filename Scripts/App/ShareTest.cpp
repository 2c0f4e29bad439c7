/*
 * Exercises file access in the persistent data folder, the share sheet and a growing button list.
 * CreateFile puts the test files on disk; Share and Search come after it, as both read files back.
 * They write into the same outputText, so the text read last stays visible. Awake only logs a date
 * stamp, and Update fits the content's height to the buttons that AddButton has placed there.
 * Failed reads and writes become managed IOExceptions through RaiseIO.
 */
#include "Scripts/App/ShareTest.h"

#include "Platform/CoreBluetooth/MeterProtocol.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibIO.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Utilities/SplitAtEvery.h"
#include "Scripts/App/AppTexts.h"
#include "Scripts/App/ShareSheet.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"

namespace App
{
namespace
{
using namespace VorlaEngineScripts;

const DravikFieldDefinition kFields[] = {
    {"buttonPrefab", "VorlaEngine.GameObject", offsetof(ShareTestScript, buttonPrefab)},
    {"outputText", kLabelClassName, offsetof(ShareTestScript, outputText)},
    {"buttonContent", "VorlaEngine.RectTransform", offsetof(ShareTestScript, buttonContent)},
};
const DravikMethodDefinition kMethods[] = {
    {"Awake", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&ShareTestAwake>},
    {"Update", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&ShareTestUpdate>},
    {"CreateFile", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ShareTestCreateFile>},
    {"Share", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ShareTestShare>},
    {"Search", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ShareTestSearch>},
    {"AddButton", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&ShareTestAddButton>},
};
const DravikClassDefinition kClasses[] = {
    {"", "ShareTest", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(ShareTestScript), kFields, kMethods},
};

DravikObject* Managed(void* object)
{
    // Valid only for structs that begin with the managed object header; the void pointer hides a
    // mismatch from the compiler.
    return static_cast<DravikObject*>(object);
}

std::string Folder()
{
    return StringOf(VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.Application::get_persistentDataPath()"));
}

[[noreturn]] void RaiseIO(const std::string& message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System.IO", "IOException", message.c_str()));
}

// File.ReadAllText: UTF-8, the text encoding this platform defaults to.
std::string ReadAll(const std::string& path)
{
    std::string text;
    // A path with a NUL inside is refused before the read, because a C string would end there and
    // name a different file.
    if (corlib_path_has_nul(path) || !corlib_file_read_all_text(path, &text))
        RaiseIO("Could not read " + path);
    return text;
}

void WriteAll(const std::string& path, const std::string& text)
{
    std::string error;
    if (!corlib_file_write_all_text(path, text, &error))
        RaiseIO("Could not write " + error);
}

// Reads each file of the folder the pattern names, in listing order, into
// the output text, logging the text before its path; returns how many.
int ReadMatching(ShareTestScript* self, const std::string& folder, const char* pattern, const char* logText)
{
    int read = 0;
    // Each file replaces the text of the one before, so the last one listed stays on the label. A
    // failed read raises at once: later files are not read and no count is returned.
    for (const std::string& name : corlib_directory_file_names(folder, pattern))
    {
        const std::string path = corlib_path_combine(folder, name);
        SetLabel(self->outputText, ReadAll(path));
        Log(logText + path);
        ++read;
    }
    return read;
}

// Raises the runtime's index exception where a plain operator[] would be undefined. The result
// refers into parts, so the vector must outlive it.
const std::string& Part(const std::vector<std::string>& parts, size_t index)
{
    if (index >= parts.size())
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    return parts[index];
}
} // namespace

void ShareTestAwake(ShareTestScript*)
{
    // Parts AA, BB and CCDD log CCDD, then DD, then DDAABB. The year is fetched first, so a date
    // with fewer than three parts raises before anything is logged.
    const std::vector<std::string> parts = SplitAtEvery(ShortDateText(), texts::kShareTestDateSeparator[0]);
    const std::string& year = Part(parts, 2);
    // substr would accept a three-character year and return a single character; this raises
    // instead, as a managed Substring(2, 2) does.
    if (year.size() < 4)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("length"));
    const std::string shortYear = year.substr(2, 2);
    Log(year);
    Log(shortYear);
    Log(shortYear + Part(parts, 0) + Part(parts, 1));
}

void ShareTestUpdate(ShareTestScript* self)
{
    if (IsNull(self->buttonContent))
        return;
    // Only y is replaced, so the width stays as it was. The height is worked out again each frame:
    // 7 children give 700, none gives 0.
    Vector2Script size = RectTransformGetSizeDelta(self->buttonContent);
    size.y = kShareTestButtonHeight * static_cast<float>(TransformChildCount(&self->buttonContent->base));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_sizeDelta(VorlaEngine.Vector2&)", Managed(self->buttonContent), &size);
}

void ShareTestCreateFile(ShareTestScript*)
{
    const std::string folder = Folder();
    // Both prefixes are written for one number before the next, 2 x 10 files in all. A failed
    // write raises and leaves the earlier files in place.
    for (int i = 0; i < kShareTestFilesPerPrefix; ++i)
        for (const char* prefix : {texts::kShareTestPrefixA, texts::kShareTestPrefixB})
            WriteAll(corlib_path_combine(folder, prefix + std::to_string(i) + meterprotocol::kReportExtension), texts::kShareTestFileText);
}

void ShareTestShare(ShareTestScript* self)
{
    const std::string folder = Folder();
    // Nothing here releases the request; the object's finalizer does so after it is collected.
    DravikObject* request = NewShareRequest();
    CallShareSheet(request, "SetText", {dravik_string_new(texts::kShareTestText)});
    // A name without a file is logged by ShareSheet and does not stop the loop, so the share goes
    // on with the others.
    for (const char* name : texts::kShareTestSharedFiles)
        CallShareSheet(request, "AddFile", {dravik_string_new(corlib_path_combine(folder, name).c_str())});
    CallShareSheet(request, "Share", {});
    // Read after the share, so a failure here raises only once the request has been handed over.
    const std::string text = ReadAll(corlib_path_combine(folder, texts::kShareTestReadFile));
    SetLabel(self->outputText, text);
    Log(text);
}

void ShareTestSearch(ShareTestScript* self)
{
    const std::string folder = Folder();
    // The two passes are independent: a file that matches both patterns is read, logged and
    // counted twice.
    int read = ReadMatching(self, folder, texts::kShareTestPatternA, texts::kShareTestReadLogA);
    read += ReadMatching(self, folder, texts::kShareTestPatternB, texts::kShareTestReadLogB);
    Log(std::to_string(read));
}

void ShareTestAddButton(ShareTestScript* self)
{
    GameObjectScript* button = Instantiate(self->buttonPrefab);
    TransformScript* transform = GetTransform(button);
    // The parent property, as the screen sets it: the world pose stays.
    DravikMethod* setParent = dravik_class_get_method_from_name(dravik_object_get_class(Managed(transform)), "set_parent", 1);
    void* arguments[] = {IsNull(self->buttonContent) ? nullptr : Managed(self->buttonContent)};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(setParent, Managed(transform), arguments, &exception);
    if (exception != nullptr)
        dravik_raise_exception(exception);
    // Keeping the world pose alters the local scale: under a content scaled by 0.5 it would become
    // 2. Setting it to one after the parenting makes the button follow the content's scale.
    Vector3Script one{1.0f, 1.0f, 1.0f};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_set_localScale(VorlaEngine.Vector3&)", Managed(transform), &one);
}

std::span<const DravikClassDefinition> GetShareTestScriptClasses()
{
    return kClasses;
}
} // namespace App
