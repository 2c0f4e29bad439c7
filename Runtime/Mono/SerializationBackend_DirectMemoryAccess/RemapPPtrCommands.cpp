// Field commands of the reference remapper: every engine-object reference a
// script object holds goes to the remapper's functor; the result is stored
// back (resolved again in any case, so a reference to a destroyed object
// becomes null). Value fields are never visited.

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"

namespace
{
// Pushes the command's meta flags around a block when they are not 0.
class ScopedRemapMetaFlags
{
public:
    ScopedRemapMetaFlags(RemapPPtrTransfer& transfer, uint32_t flags) : m_Transfer(transfer), m_Pushed(flags != 0)
    {
        if (m_Pushed)
            m_Transfer.PushMetaFlag(flags);
    }
    ~ScopedRemapMetaFlags()
    {
        if (m_Pushed)
            m_Transfer.PopMetaFlag();
    }

private:
    RemapPPtrTransfer& m_Transfer;
    bool m_Pushed;
};

int32_t RemapID(RemapPPtrTransfer& transfer, int32_t instanceID)
{
    const int32_t remapped = transfer.GetGenerateIDFunctor()->GenerateInstanceID(instanceID, transfer.GetMetaFlags());
    return transfer.IsWriteBack() ? remapped : instanceID;
}
} // namespace

template<>
struct ScriptFieldCommands<RemapPPtrTransfer>
{
    typedef RemapPPtrTransfer TF;

    template<class T>
    static void Transfer_Blittable_SingleValueField(const SerializationCommandArguments&, RuntimeSerializationCommandInfo&) {}
    template<class T>
    static void Transfer_Blittable_ArrayField(const SerializationCommandArguments&, RuntimeSerializationCommandInfo&) {}
    template<class T>
    static void Transfer_Blittable_FixedBufferField(const SerializationCommandArguments&, RuntimeSerializationCommandInfo&) {}
    template<bool kArray>
    static void Transfer_String(const SerializationCommandArguments&, RuntimeSerializationCommandInfo&) {}

    template<bool kArray>
    static void Transfer_VorlaEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            if (!info.target.HasBase())
                return;
            void* slot = info.target.FieldAddress(field.fieldOffset);
            int32_t id = Scripting::GetInstanceIDFor(LoadScriptingReference(slot));
            {
                ScopedRemapMetaFlags flags(transfer, field.metaFlags);
                id = RemapID(transfer, id);
            }
            StoreScriptingReference(slot, TransferPPtrToMonoObject(id, field.klass, nullptr, transfer.GetFlags()));
        }
        else
        {
            const ArrayInfo& array = *info.arrayInfo;
            const int32_t count = array.array != nullptr ? std::max(array.count, 0) : 0;
            dynamic_array<int32_t> ids(size_t(count), kMemTempAlloc);
            for (int32_t i = 0; i < count; ++i)
                ids[size_t(i)] = Scripting::GetInstanceIDFor(*Scripting::GetScriptingArrayObjectElementImpl(array.array, uint32_t(i)));
            {
                ScopedRemapMetaFlags flags(transfer, field.metaFlags);
                for (int32_t& id : ids)
                    id = RemapID(transfer, id);
            }
            for (int32_t i = 0; i < count; ++i)
                Scripting::SetScriptingArrayObjectElementImpl(array.array, uint32_t(i),
                                                              TransferPPtrToMonoObject(ids[size_t(i)], field.klass, nullptr, transfer.GetFlags()));
        }
    }

    template<bool kArray>
    static void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        if constexpr (!kArray)
        {
            GeneralMonoObject target = GeneralMonoObjectToTransferFor(arguments.staticInfo, info);
            SerializationCommandProvider nested = SplitNestedCommands(arguments.staticInfo, info);
            ScopedRemapMetaFlags flags(transfer, arguments.staticInfo.metaFlags);
            ExecuteSerializationCommands(nested, transfer, target);
        }
        else
        {
            SerializationCommandProvider elements = SplitNestedCommands(arguments.staticInfo, info);
            ArrayOfManagedObjectsTransferer array(*info.arrayInfo, arguments.staticInfo.klass, elements);
            ScopedRemapMetaFlags flags(transfer, arguments.staticInfo.metaFlags);
            for (int32_t i = 0; info.arrayInfo->array != nullptr && i < array.Count(); ++i)
                array.RunElement(transfer, array.ElementTarget(i));
        }
    }

    static void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        if (arguments.skipWhenWriting && !transfer.IsWriteBack())
            return;
        if (arguments.skipWhenReading && (transfer.GetFlags() & 0x80) != 0)
            return;
        InvokeSerializationCallback(arguments, info.target);
    }

    static void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        LinearCollectionField collection(info.target, arguments.staticInfo.field);
        ArrayInfo array;
        if (info.target.HasBase())
            array = collection.GetArray();
        if (array.count == -1)
            array = ArrayInfo{NewScriptingArray(arguments.staticInfo.klass, 0), 0};
        RuntimeSerializationCommandInfo element = info;
        element.arrayInfo = &array;
        arguments.staticInfo.elementFunction(arguments, element);
        if (transfer.IsWriteBack() && array.count != -1 && info.target.HasBase())
            collection.SetArray(array);
    }
};

template<>
void InitializeTransferFunctionScriptingTraitsFor<RemapPPtrTransfer>(TransferFunctionScriptingTraits& traits)
{
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<RemapPPtrTransfer>());
}
