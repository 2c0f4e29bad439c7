/*
 * Converts stored numbers to the type the running code wants, for data whose stored layout differs
 * from the current one. InitializeStdConverters registers one function per pair of stored and
 * wanted type names with SafeBinaryRead. A converter reads the value through ReadStored, which
 * puts it in native byte order, and then either casts it to the wanted type or resolves it as a
 * class ID to a type pointer.
 */
#include "Runtime/Serialize/StdConverters.h"

#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"

namespace
{
template<class Stored>
Stored ReadStored(SafeBinaryRead& transfer)
{
    Stored value;
    transfer.GetCachedReader().Read(value, transfer.GetCurrentPosition());
    if (transfer.ConvertEndianess())
        SwapEndianBytes(value);
    return value;
}

template<class Stored, class Wanted>
bool StdTemplateConversionFunction(void* data, SafeBinaryRead& transfer)
{
    Stored value = ReadStored<Stored>(transfer);
    if constexpr (std::is_same_v<Wanted, bool>)
        *static_cast<bool*>(data) = value != 0;
    else
        *static_cast<Wanted*>(data) = static_cast<Wanted>(value);
    return true;
}

template<class Stored>
bool ConvertIntegerToTypePtr(void* data, SafeBinaryRead& transfer)
{
    Stored value = ReadStored<Stored>(transfer);
    const Vorla::Type** type = static_cast<const Vorla::Type**>(data);
    // All bits set in the stored width means no type. The test must come before the widening cast:
    // a UInt16 65535 would turn into the ID 65535, not the -1 that the lookup takes as none.
    if (value == static_cast<Stored>(~static_cast<Stored>(0)))
        *type = nullptr;
    else
        *type = FindTypeOrGetStubForPersistentTypeID(static_cast<int32_t>(value));
    return true;
}

template<class Stored>
void RegisterFrom(const char* storedName)
{
    SafeBinaryRead::RegisterConverter(storedName, "UInt64", &StdTemplateConversionFunction<Stored, uint64_t>);
    SafeBinaryRead::RegisterConverter(storedName, "SInt64", &StdTemplateConversionFunction<Stored, int64_t>);
    SafeBinaryRead::RegisterConverter(storedName, "int", &StdTemplateConversionFunction<Stored, int32_t>);
    SafeBinaryRead::RegisterConverter(storedName, "unsigned int", &StdTemplateConversionFunction<Stored, uint32_t>);
    SafeBinaryRead::RegisterConverter(storedName, "UInt16", &StdTemplateConversionFunction<Stored, uint16_t>);
    SafeBinaryRead::RegisterConverter(storedName, "SInt16", &StdTemplateConversionFunction<Stored, int16_t>);
    SafeBinaryRead::RegisterConverter(storedName, "UInt8", &StdTemplateConversionFunction<Stored, uint8_t>);
    SafeBinaryRead::RegisterConverter(storedName, "SInt8", &StdTemplateConversionFunction<Stored, int8_t>);
    SafeBinaryRead::RegisterConverter(storedName, "bool", &StdTemplateConversionFunction<Stored, bool>);
}
} // namespace

void InitializeStdConverters()
{
    SafeBinaryRead::RegisterConverter("float", "double", &StdTemplateConversionFunction<float, double>);
    SafeBinaryRead::RegisterConverter("double", "float", &StdTemplateConversionFunction<double, float>);
    SafeBinaryRead::RegisterConverter("int", "float", &StdTemplateConversionFunction<int32_t, float>);

    RegisterFrom<uint64_t>("UInt64");
    RegisterFrom<int32_t>("int");
    RegisterFrom<uint32_t>("unsigned int");
    RegisterFrom<uint16_t>("UInt16");
    RegisterFrom<int16_t>("SInt16");
    RegisterFrom<uint8_t>("UInt8");
    RegisterFrom<int8_t>("SInt8");
    // A stored bool is read as a byte, so a value such as 2 never sits in a C++ bool; the
    // comparison with zero makes it true.
    RegisterFrom<uint8_t>("bool");

    SafeBinaryRead::RegisterConverter("SInt16", "Type*", &ConvertIntegerToTypePtr<int16_t>);
    SafeBinaryRead::RegisterConverter("UInt16", "Type*", &ConvertIntegerToTypePtr<uint16_t>);
    SafeBinaryRead::RegisterConverter("int", "Type*", &ConvertIntegerToTypePtr<int32_t>);
    SafeBinaryRead::RegisterConverter("unsigned int", "Type*", &ConvertIntegerToTypePtr<uint32_t>);
}
