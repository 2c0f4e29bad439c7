// GUI styles as script fields: the field commands of each transfer kind move
// the native style behind the style's script object through the style's own
// stored form, and a style read from storage gets its post-read step.
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

void InstallGUIStyleCommandFunctions();

namespace
{
// The style class's optional "InternalOnAfterDeserialize", exceptions logged.
void InitializeGUIStylePostDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    // The lookup starts from the object's own class and asks for a method without parameters. A
    // class that lacks it is a normal case, and the style is then left as it was read.
    ScriptingMethodPtr method = scripting_class_get_method_from_name(scripting_object_get_class(style), "InternalOnAfterDeserialize", 0);
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(style, method);
    invocation.logException = true;
    invocation.Invoke<void>();
}

// Serves each transfer kind, with kArray choosing between one reference field and an array of
// them. Remapping visits the native styles where they are and returns early; the other kinds go
// through Transfer_SimpleNativeClass, and reads then run the post-read step as well.
template<class TransferFunction, bool kArray>
void Transfer_GUIStyle(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    typedef TransferFunction TF;
    if constexpr (TF::IsRemapPPtrTransfer())
    {
        // The styles' own references (state backgrounds, then the font) in place.
        TF& transfer = info.Transfer<TF>();
        const char* name = arguments.staticInfo.fieldName;
        if constexpr (!kArray)
        {
            // With no base object there is no field address to load from, so nothing is visited.
            if (info.target.HasBase())
                if (GUIStyle* native = NativeOfWrapper<GUIStyle>(LoadScriptingReference(info.target.FieldAddress(arguments.staticInfo.fieldOffset))))
                    transfer.Transfer(*native, name);
        }
        else
        {
            const ArrayInfo& array = *info.arrayInfo;
            // A null array counts as length 0, and elements without a native style are skipped in
            // the loop.
            const uint32_t count = array.array != nullptr ? scripting_array_length(array.array) : 0;
            for (uint32_t i = 0; i < count; ++i)
                if (GUIStyle* native = NativeOfWrapper<GUIStyle>(
                        *reinterpret_cast<ScriptingObjectPtr*>(ArrayElementBytes(array.array, i, sizeof(ScriptingObjectPtr)))))
                    transfer.Transfer(*native, name);
        }
        return;
    }
    // This has to come before the post-read step, which would otherwise run on a style whose
    // stored values have not arrived yet.
    Transfer_SimpleNativeClass<TF, GUIStyle, kArray>(arguments, info);
    // Building a type tree describes the layout and reads no stored values, so it is ruled out
    // here even if that transfer counts as reading.
    if constexpr (!TF::IsReading() || TF::IsGeneratingTypeTree())
        return;
    else if constexpr (!kArray)
    {
        if (info.target.HasBase())
            InitializeGUIStylePostDeserialize(LoadScriptingReference(info.target.FieldAddress(arguments.staticInfo.fieldOffset)));
    }
    else
    {
        // Fetched after the transfer, so the loop walks the array as the transfer left it.
        const ArrayInfo& array = *info.arrayInfo;
        const uint32_t count = array.array != nullptr ? scripting_array_length(array.array) : 0;
        for (uint32_t i = 0; i < count; ++i)
            InitializeGUIStylePostDeserialize(
                *reinterpret_cast<ScriptingObjectPtr*>(ArrayElementBytes(array.array, i, sizeof(ScriptingObjectPtr))));
    }
}

template<class TransferFunction>
ScriptingCommandGroupFunctions RowOf()
{
    // The single-field function comes first and the array one second; the third slot stays null.
    return ScriptingCommandGroupFunctions{&Transfer_GUIStyle<TransferFunction, false>, &Transfer_GUIStyle<TransferFunction, true>, nullptr};
}

ScriptingCommandGroupFunctions FunctionsForTransferType(uint8_t transferType)
{
    switch (transferType)
    {
        case kTransferTypeStreamedBinaryRead: return RowOf<StreamedBinaryRead<false>>();
        case kTransferTypeStreamedBinaryReadSwap: return RowOf<StreamedBinaryRead<true>>();
        case kTransferTypeStreamedBinaryWrite: return RowOf<StreamedBinaryWrite<false>>();
        case kTransferTypeSafeBinaryRead: return RowOf<SafeBinaryRead>();
        case kTransferTypeGenerateTypeTree: return RowOf<GenerateTypeTreeTransfer>();
        case kTransferTypeRemapPPtr: return RowOf<RemapPPtrTransfer>();
        // A transfer type without a row gets an empty group instead of a fallback function.
        default: return {};
    }
}
} // namespace

void InstallGUIStyleCommandFunctions()
{
    // Only the chooser is registered here; a row is picked when the hook is called with a transfer
    // type.
    SetGUIStyleFieldCommandHooks(GUIStyleFieldCommandHooks{&FunctionsForTransferType});
}
