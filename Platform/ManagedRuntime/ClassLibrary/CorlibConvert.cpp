// System.Convert's conversions to Double and Decimal: a boxed number of any
// primitive type (an enumeration as its underlying value), a decimal, a
// boolean as 1 or 0, a text through Double.Parse with the provider.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDecimal.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibNumbers.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstring>
#include <string>

double corlib_convert_to_double(DravikObject* value, DravikObject* provider)
{
    if (value == nullptr)
        return 0;
    DravikClass* klass = dravik_object_get_class(value);
    if (klass == dravik_class_from_name(dravik_get_corlib(), "System", "String"))
        return corlib_double_parse_provider(reinterpret_cast<DravikString*>(value), provider);
    if (klass == dravik_class_from_name(dravik_get_corlib(), "System", "Decimal"))
        return corlib_decimal_to_double(*static_cast<CorlibDecimal*>(dravik_object_unbox(value)));
    DravikType* type = dravik_class_is_enum(klass) ? dravik_class_enum_basetype(klass) : dravik_class_get_type(klass);
    // Stays null for a reference type; the switch below then takes kDravikTypeClass and ends at
    // the last raise, so read never copies from null.
    const void* data = dravik_class_is_valuetype(klass) ? dravik_object_unbox(value) : nullptr;
    // Only the type of the sample argument matters: it sets how many bytes are copied and how they
    // are widened. The little-endian bytes FE FF read as int16_t give -2.0.
    auto read = [data](auto sample) {
        decltype(sample) v;
        std::memcpy(&v, data, sizeof(v));
        return double(v);
    };
    switch (data != nullptr ? dravik_type_get_type(type) : kDravikTypeClass)
    {
    case kDravikTypeBoolean:
        // Read as a byte and tested against zero, so the result is exactly 1.0 or 0.0 whatever
        // nonzero byte is stored.
        return read(uint8_t()) != 0 ? 1.0 : 0.0;
    case kDravikTypeI1:
        return read(int8_t());
    case kDravikTypeU1:
        return read(uint8_t());
    case kDravikTypeI2:
        return read(int16_t());
    case kDravikTypeU2:
        return read(uint16_t());
    case kDravikTypeI4:
        return read(int32_t());
    case kDravikTypeU4:
        return read(uint32_t());
    case kDravikTypeI8:
        return read(int64_t());
    case kDravikTypeU8:
        // A double holds 53 significant bits, so larger 64-bit integers may round:
        // 9007199254740993 becomes 9007199254740992.
        return read(uint64_t());
    case kDravikTypeR4:
        return read(float());
    case kDravikTypeR8:
        return read(double());
    case kDravikTypeChar:
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "InvalidCastException", "Invalid cast from 'Char' to 'Double'."));
    default:
        break;
    }
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "InvalidCastException", "Object must implement IConvertible."));
}

namespace
{
double ToDoubleObject(DravikObject* value)
{
    return corlib_convert_to_double(value, nullptr);
}
double ToDoubleObjectProvider(DravikObject* value, DravikObject* provider)
{
    return corlib_convert_to_double(value, provider);
}
double ToDoubleString(DravikString* value)
{
    // A null text gives 0 without reaching the parser, the same result as a null object.
    return value != nullptr ? corlib_double_parse(value) : 0.0;
}
double ToDoubleDecimal(CorlibDecimal value)
{
    return corlib_decimal_to_double(value);
}
// Shared by both ToDecimal overloads; a false return from the decimal helper becomes an
// OverflowException, so callers only ever get a converted value.
CorlibDecimal ToDecimal(double value, int digits)
{
    CorlibDecimal d{};
    if (!corlib_decimal_from_double(value, digits, &d))
        dravik_raise_exception(
            dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OverflowException", "Value was either too large or too small for a Decimal."));
    return d;
}
CorlibDecimal ToDecimalSingle(float value)
{
    // A float carries about 7 significant decimal digits. Widening 0.1f gives 0.10000000149...,
    // whose later digits are noise, so fewer digits are asked for than the 15 used for a double.
    return ToDecimal(double(value), 7);
}
CorlibDecimal ToDecimalDouble(double value)
{
    return ToDecimal(value, 15);
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodStatic;
const DravikMethodDefinition kConvertMethods[] = {
    {"ToDouble", "System.Double", "System.Object", kStatic, DravikThunkFor<&ToDoubleObject>},
    {"ToDouble", "System.Double", "System.Object,System.IFormatProvider", kStatic, DravikThunkFor<&ToDoubleObjectProvider>},
    {"ToDouble", "System.Double", "System.String", kStatic, DravikThunkFor<&ToDoubleString>},
    {"ToDouble", "System.Double", "System.Decimal", kStatic, DravikThunkFor<&ToDoubleDecimal>},
    {"ToDecimal", "System.Decimal", "System.Single", kStatic, DravikThunkFor<&ToDecimalSingle>},
    {"ToDecimal", "System.Decimal", "System.Double", kStatic, DravikThunkFor<&ToDecimalDouble>},
};
const DravikClassDefinition kConvertClasses[] = {
    {"System", "Convert", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSealed, sizeof(DravikObject), {}, kConvertMethods},
};
} // namespace

void corlib_register_convert(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kConvertClasses);
}
