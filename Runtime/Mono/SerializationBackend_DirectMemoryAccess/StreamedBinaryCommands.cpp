// Field commands of the streamed reader (both byte orders) and writer: the
// stream holds the fields in queue order, each as wide as its value, with an
// align after values shorter than 4 bytes, strings, arrays and buffers.

#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

#include <vector>

// Marks the byte-swapping reader for templates that test this trait. A specialization has to be
// declared before the first use that would otherwise instantiate the primary template for this
// type, so it stands ahead of the command code.
template<> struct IsStreamedSwapReader<StreamedBinaryRead<true>> : std::true_type {};

namespace
{
// Refuses a stored count whose elements cannot fit in the bytes that remain.
template<bool kSwap>
int32_t ReadCount(StreamedBinaryRead<kSwap>& transfer, size_t minimumElementSize)
{
    // The bound is checked before any caller sizes a buffer or array from the count. With 20 bytes
    // left and a minimum element size of 4, a stored count of 100 would need 400 bytes, so it is
    // reported as corruption. The caller then gets 0 and carries on as for an empty collection.
    int32_t count = 0;
    transfer.TransferBasicData(count);
    if (StoredCountFits(count, minimumElementSize, transfer.GetCachedReader().GetRemainingBytes()))
        return count;
    transfer.GetCachedReader().ReportCorruption();
    return 0;
}
} // namespace

// One definition serves both byte orders, and kSwap changes only whether the bulk copy of arrays
// may be used. What these functions read has to match what the writer specialization below puts
// out: the same counts, element widths and aligns in the same order. A change on one side shifts
// every later field on the other.
template<bool kSwap>
struct ScriptFieldCommands<StreamedBinaryRead<kSwap>>
{
    // Commands receive the transfer as a void pointer and info.Transfer casts it back to this type
    // unchecked, so a run must be given exactly this transfer class.
    typedef StreamedBinaryRead<kSwap> TF;

    template<class T>
    static void Transfer_Blittable_SingleValueField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        // The stream fills a T copy rather than the field's memory directly; UpdateThroughCopy
        // handles the bytes on both sides.
        UpdateThroughCopy<T>(FieldBytes(arguments, info), [&](T& value) { transfer.Transfer(value, arguments.staticInfo.fieldName); });
        if constexpr (ScriptValueInfo<T>::kAlignAfter)
            transfer.Align();
    }

    template<class T>
    static void Transfer_Blittable_ArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        ArrayInfo& array = *info.arrayInfo;
        const uint32_t elementSize = ScriptingElementSize(arguments.staticInfo.klass);
        int32_t count = ReadCount(transfer, sizeof(T));
        // Storing a T into a narrower element would spill into the next one and, at the last
        // index, past the array's end. For example, a 4-byte T does not go into 2-byte elements.
        if (elementSize < sizeof(T))
            count = 0;
        SizeArrayForReading(array, arguments.staticInfo.klass, count);
        if (array.array != nullptr && count > 0)
        {
            // One block read is correct only if stored and managed bytes are identical: no
            // swapping, a type whose traits allow it, and no gap between elements. Five 4-byte
            // values then take a single 20-byte read. In the other cases each element goes through
            // Transfer, which swaps where needed, while the address advances by elementSize.
            if (!kSwap && ScriptValueInfo<T>::kBulkCopy && elementSize == sizeof(T))
                transfer.ReadDirect(ArrayElementBytes(array.array, 0, elementSize), size_t(count) * sizeof(T));
            else
                for (int32_t i = 0; i < count; ++i)
                    UpdateThroughCopy<T>(ArrayElementBytes(array.array, uint32_t(i), elementSize),
                                         [&](T& value) { transfer.Transfer(value, "data"); });
        }
        // Runs for an empty array too, because the writer aligns whatever the count is.
        transfer.Align();
    }

    template<class T>
    static void Transfer_Blittable_FixedBufferField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        // The capacity comes from the size of the buffer's class, not from the stream: 16 bytes of
        // a 4-byte T give 4 slots.
        const int32_t capacity = int32_t(ScriptingElementSize(arguments.staticInfo.fieldClass) / sizeof(T));
        const int32_t count = ReadCount(transfer, sizeof(T));
        char* buffer = FieldBytes(arguments, info);
        for (int32_t i = 0; i < count; ++i)
        {
            // Elements beyond the capacity are still read, into a value that is dropped, so that
            // the stream ends up behind the whole buffer. With 6 stored and 4 slots, elements 4
            // and 5 are discarded. With 2 stored, slots 2 and 3 keep what they held.
            T value = i < capacity ? LoadValue<T>(buffer + size_t(i) * sizeof(T)) : T{};
            transfer.Transfer(value, "data");
            if (i < capacity)
                StoreValue(buffer + size_t(i) * sizeof(T), value);
        }
        transfer.Align();
    }

    template<bool kArray>
    static void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        if constexpr (!kArray)
        {
            core::string text(kMemTempAlloc);
            transfer.Transfer(text, arguments.staticInfo.fieldName);
            // The slot holds a managed reference, so the new string is stored through
            // StoreScriptingReference and not by a plain pointer write.
            StoreScriptingReference(info.target.FieldAddress(arguments.staticInfo.fieldOffset),
                                    ToScriptingObject(ScriptingStringFromStored(text)));
        }
        else
        {
            ArrayInfo& array = *info.arrayInfo;
            // Each string is taken to need at least 4 stored bytes, so with 10 bytes left a count
            // above 2 is refused.
            const int32_t count = ReadCount(transfer, 4);
            // All strings are read before the managed array is touched. The stream position
            // therefore ends up right even if sizing leaves no array, in which case the last loop
            // stores nothing.
            std::vector<core::string> texts(static_cast<size_t>(count));
            for (core::string& text : texts)
                transfer.Transfer(text, "data");
            transfer.Align();
            SizeArrayForReading(array, arguments.staticInfo.klass, count);
            for (int32_t i = 0; array.array != nullptr && i < count; ++i)
                Scripting::SetScriptingArrayStringElementImpl(array.array, uint32_t(i), ScriptingStringFromStored(texts[size_t(i)]));
        }
    }

    template<bool kArray>
    static void Transfer_VorlaEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const StaticTransferFieldInfo& field = arguments.staticInfo;
        if constexpr (!kArray)
        {
            // The stream holds a PPtr, not the managed object. Its instance ID is turned into a
            // scripting object of the field's class, and that reference is stored in the field.
            PPtr<Object> reference;
            transfer.Transfer(reference, field.fieldName);
            StoreScriptingReference(info.target.FieldAddress(field.fieldOffset),
                                    TransferPPtrToMonoObject(reference.GetInstanceID(), field.klass, nullptr, transfer.GetFlags()));
        }
        else
        {
            ArrayInfo& array = *info.arrayInfo;
            // The minimum here is 12 bytes for each reference, so 30 remaining bytes admit at most
            // 2. As with strings, the references are read and aligned first and turned into
            // objects afterwards.
            const int32_t count = ReadCount(transfer, 12);
            std::vector<PPtr<Object>> references(static_cast<size_t>(count));
            for (PPtr<Object>& reference : references)
                transfer.Transfer(reference, "data");
            transfer.Align();
            SizeArrayForReading(array, field.klass, count);
            for (int32_t i = 0; array.array != nullptr && i < count; ++i)
                Scripting::SetScriptingArrayObjectElementImpl(
                    array.array, uint32_t(i),
                    TransferPPtrToMonoObject(references[size_t(i)].GetInstanceID(), field.klass, nullptr, transfer.GetFlags()));
        }
    }

    template<bool kArray>
    static void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        if constexpr (!kArray)
            Transfer_ManagedObject_RunNested<TF>(arguments, info);
        else
        {
            TF& transfer = info.Transfer<TF>();
            // The split must happen even if the array turns out empty: it moves the running
            // provider past the element commands. Without it the outer run would go on to execute
            // them against the enclosing object.
            SerializationCommandProvider elements = SplitNestedCommands(arguments.staticInfo, info);
            ArrayOfManagedObjectsTransferer array(*info.arrayInfo, arguments.staticInfo.klass, elements);
            // The smallest size one element can take is worked out from its own commands, which is
            // why the split comes before the count is read.
            const int32_t count = ReadCount(transfer, MinimumStoredSizeOfCommands(elements));
            // When the count is unchanged the array is kept, so class elements already in it are
            // read into in place. Otherwise a new array takes over and ElementTarget creates its
            // class elements one by one.
            array.Resize(count);
            for (int32_t i = 0; i < array.Count(); ++i)
                array.RunElement(transfer, array.ElementTarget(i));
        }
    }

    static void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        // The flag test makes the reader skip callbacks regardless of how the command is marked.
        // The writer's test differs: there the same bit only holds back commands marked
        // skipWhenReading.
        if (arguments.skipWhenReading || (info.Transfer<TF>().GetFlags() & 0x80) != 0)
            return;
        InvokeSerializationCallback(arguments, info.target);
    }

    static void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        // The element functions may replace the array while sizing it, so the form that stores the
        // result back into the field is needed.
        TransferField_LinearCollection_Reading(arguments, info);
    }
};

template<>
struct ScriptFieldCommands<StreamedBinaryWrite<false>>
{
    typedef StreamedBinaryWrite<false> TF;

    template<class T>
    static void Transfer_Blittable_SingleValueField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        // The value is copied out first, so Transfer works on a local and the script's field is
        // not written.
        T value = LoadValue<T>(FieldBytes(arguments, info));
        transfer.Transfer(value, arguments.staticInfo.fieldName);
        if constexpr (ScriptValueInfo<T>::kAlignAfter)
            transfer.Align();
    }

    template<class T>
    static void Transfer_Blittable_ArrayField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        const ArrayInfo& array = *info.arrayInfo;
        const uint32_t elementSize = ScriptingElementSize(arguments.staticInfo.klass);
        // A missing array, a count of -1 and elements narrower than T are all written as a count
        // of 0, so the reader sees an empty array and null is not preserved.
        int32_t count = array.array != nullptr && elementSize >= sizeof(T) ? std::max(array.count, 0) : 0;
        transfer.TransferBasicData(count);
        for (int32_t i = 0; i < count; ++i)
        {
            T value = LoadValue<T>(ArrayElementBytes(array.array, uint32_t(i), elementSize));
            transfer.Transfer(value, "data");
        }
        transfer.Align();
    }

    template<class T>
    static void Transfer_Blittable_FixedBufferField(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        // The whole buffer is written, whatever part of it the script uses: 16 bytes of a 4-byte T
        // store a count of 4 and then four values.
        int32_t count = int32_t(ScriptingElementSize(arguments.staticInfo.fieldClass) / sizeof(T));
        transfer.TransferBasicData(count);
        const char* buffer = FieldBytes(arguments, info);
        for (int32_t i = 0; i < count; ++i)
        {
            T value = LoadValue<T>(buffer + size_t(i) * sizeof(T));
            transfer.Transfer(value, "data");
        }
        transfer.Align();
    }

    template<bool kArray>
    static void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        if constexpr (!kArray)
        {
            core::string text = StoredStringFromScripting(
                ToScriptingString(LoadScriptingReference(info.target.FieldAddress(arguments.staticInfo.fieldOffset))));
            // No Align is called here for a single string, and none in the reader's matching
            // branch; the two have to stay alike.
            transfer.Transfer(text, arguments.staticInfo.fieldName);
        }
        else
        {
            const ArrayInfo& array = *info.arrayInfo;
            int32_t count = array.array != nullptr ? std::max(array.count, 0) : 0;
            transfer.TransferBasicData(count);
            for (int32_t i = 0; i < count; ++i)
            {
                core::string text = StoredStringFromScripting(Scripting::GetScriptingArrayStringElementNoRefImpl(array.array, uint32_t(i)));
                transfer.Transfer(text, "data");
            }
            transfer.Align();
        }
    }

    template<bool kArray>
    static void Transfer_VorlaEngineObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TF& transfer = info.Transfer<TF>();
        if constexpr (!kArray)
        {
            // Only the instance ID of the referenced object goes into the PPtr; the object's own
            // contents are not written here.
            PPtr<Object> reference(Scripting::GetInstanceIDFor(LoadScriptingReference(info.target.FieldAddress(arguments.staticInfo.fieldOffset))));
            transfer.Transfer(reference, arguments.staticInfo.fieldName);
        }
        else
        {
            const ArrayInfo& array = *info.arrayInfo;
            int32_t count = array.array != nullptr ? std::max(array.count, 0) : 0;
            transfer.TransferBasicData(count);
            for (int32_t i = 0; i < count; ++i)
            {
                // The element call returns the address of the slot, hence the dereference to get
                // the reference itself.
                PPtr<Object> reference(Scripting::GetInstanceIDFor(*Scripting::GetScriptingArrayObjectElementImpl(array.array, uint32_t(i))));
                transfer.Transfer(reference, "data");
            }
            transfer.Align();
        }
    }

    template<bool kArray>
    static void Transfer_ManagedObject(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        if constexpr (!kArray)
            Transfer_ManagedObject_RunNested<TF>(arguments, info);
        else
        {
            TF& transfer = info.Transfer<TF>();
            // As in the reader, the split comes first so that the outer run skips the element
            // commands even when there is no array.
            SerializationCommandProvider elements = SplitNestedCommands(arguments.staticInfo, info);
            ArrayOfManagedObjectsTransferer array(*info.arrayInfo, arguments.staticInfo.klass, elements);
            int32_t count = info.arrayInfo->array != nullptr ? array.Count() : 0;
            transfer.TransferBasicData(count);
            // The stream has no mark for a null element. ElementTarget creates an object for a
            // null class element, so the element's fields are written like those of any other.
            for (int32_t i = 0; i < count; ++i)
                array.RunElement(transfer, array.ElementTarget(i));
        }
    }

    static void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        // A command marked skipWhenReading is called here while bit 0x80 is clear and left out
        // once it is set. One with neither mark is called in both cases.
        if (arguments.skipWhenWriting || ((info.Transfer<TF>().GetFlags() & 0x80) != 0 && arguments.skipWhenReading))
            return;
        InvokeSerializationCallback(arguments, info.target);
    }

    static void TransferField_LinearCollection(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
    {
        TransferField_LinearCollection_Writing(arguments, info);
    }
};

template<>
void InitializeTransferFunctionScriptingTraitsFor<StreamedBinaryRead<false>>(TransferFunctionScriptingTraits& traits)
{
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<StreamedBinaryRead<false>>());
}

// Each byte order fills its own traits, since the functions cast the transfer to their own reader
// class and cannot be shared.
template<>
void InitializeTransferFunctionScriptingTraitsFor<StreamedBinaryRead<true>>(TransferFunctionScriptingTraits& traits)
{
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<StreamedBinaryRead<true>>());
}

template<>
void InitializeTransferFunctionScriptingTraitsFor<StreamedBinaryWrite<false>>(TransferFunctionScriptingTraits& traits)
{
    FillTransferFunctionScriptingTraits(traits, MakeScriptingTraitsFunctions<StreamedBinaryWrite<false>>());
}
