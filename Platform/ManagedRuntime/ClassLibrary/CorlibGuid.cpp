// System.Guid: 16 bytes as four fields, parsed from and written as text of
// 32 hexadecimal digits (with or without the four dashes).

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/Foundation/PercentEncoding.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// A value is held as four fields in the order of its text groups, and parsing, printing, comparing
// and hashing all read this one layout. Text goes through ParseDigits into 16 bytes, which
// FromDigits packs into the fields; GuidToString reverses that. The offsets in kGuidFields come
// from here, so a change to a field must be matched there.
struct GuidValue
{
    int32_t a;
    int16_t b;
    int16_t c;
    uint8_t d[8];
};
// The comparisons and the hash treat the value as 16 raw bytes. Padding would bring indeterminate
// bytes into them, so the size must stay exactly 4 + 2 + 2 + 8.
static_assert(sizeof(GuidValue) == 16);

using foundation::HexDigitValue;

// The 32 digits of "N" or "D" text (optionally in braces); false otherwise.
bool ParseDigits(DravikString* text, uint8_t (&bytes)[16])
{
    // Null is only a parse failure here; GuidParse tests for it earlier so that it can raise a
    // different exception.
    if (text == nullptr)
        return false;
    const char16_t* chars = dravik_string_chars(text);
    int32_t length = dravik_string_length(text);
    int32_t start = 0;
    // The length test comes first, so index 37 is read only when it exists. Braces are accepted
    // only around the dashed form: dropping them leaves 36 characters, while 32 bare digits in
    // braces make 34 and fail below.
    if (length == 38 && chars[0] == '{' && chars[37] == '}')
    {
        start = 1;
        length = 36;
    }
    const bool dashed = length == 36;
    if (!dashed && length != 32)
        return false;
    int digit = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const char16_t c = chars[start + i];
        // Dash positions count from the first digit, after any brace: 8, 13, 18 and 23 end the
        // groups of 8, 4, 4 and 4 digits. A dash anywhere else is rejected as a non-digit.
        if (dashed && (i == 8 || i == 13 || i == 18 || i == 23))
        {
            if (c != '-')
                return false;
            continue;
        }
        const int value = HexDigitValue(c);
        if (value < 0)
            return false;
        // The first digit of a pair overwrites the whole byte and the second is or-ed into it:
        // "a7" gives 0xa0, then 0xa7. After a failure the bytes before the bad character stay
        // written, so callers must drop the array when the result is false.
        bytes[digit / 2] = (uint8_t)(digit % 2 == 0 ? value << 4 : bytes[digit / 2] | value);
        ++digit;
    }
    return digit == 32;
}

// The first three groups are read most significant byte first, so the text "00112233-4455-..."
// gives a = 0x00112233 and b = 0x4455 whatever the byte order of the machine. The last eight bytes
// are copied in text order.
GuidValue FromDigits(const uint8_t (&bytes)[16])
{
    GuidValue g{};
    // Widening to uint32_t before the shift keeps a first byte of 0x80 or more from shifting into
    // the sign bit of an int.
    g.a = (int32_t)((uint32_t)bytes[0] << 24 | (uint32_t)bytes[1] << 16 | (uint32_t)bytes[2] << 8 | bytes[3]);
    g.b = (int16_t)(bytes[4] << 8 | bytes[5]);
    g.c = (int16_t)(bytes[6] << 8 | bytes[7]);
    std::memcpy(g.d, bytes + 8, 8);
    return g;
}

// Null text raises ArgumentNullException, and text that ParseDigits refuses raises
// FormatException. The string constructor goes through here too, so both entry points accept the
// same forms.
GuidValue GuidParse(DravikString* text)
{
    if (text == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("input"));
    uint8_t bytes[16] = {};
    if (!ParseDigits(text, bytes))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "FormatException", "Unrecognized Guid format."));
    return FromDigits(bytes);
}

void GuidCtorString(GuidValue* self, DravikString* text)
{
    *self = GuidParse(text);
}

DravikString* GuidToString(GuidValue* self)
{
    // Room for 32 digits, 4 dashes and the terminating NUL.
    char text[37];
    // The casts to unsigned types stop sign extension: b = -1 would otherwise be promoted to int
    // and print as ffffffff instead of ffff. Output is lowercase with dashes, whichever accepted
    // form was parsed.
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", (uint32_t)self->a, (uint16_t)self->b, (uint16_t)self->c,
                  self->d[0], self->d[1], self->d[2], self->d[3], self->d[4], self->d[5], self->d[6], self->d[7]);
    return dravik_string_new(text);
}

bool GuidEqualsGuid(GuidValue* self, GuidValue other)
{
    return std::memcmp(self, &other, sizeof(GuidValue)) == 0;
}

bool GuidEqualsObject(GuidValue* self, DravikObject* other)
{
    // The class must be exactly System.Guid before the object is unboxed, since the unboxed
    // pointer is then read as 16 bytes of GuidValue. Null compares as unequal and does not raise.
    if (other == nullptr || dravik_object_get_class(other) != dravik_class_from_name(dravik_get_corlib(), "System", "Guid"))
        return false;
    return GuidEqualsGuid(self, *static_cast<GuidValue*>(dravik_object_unbox(other)));
}

int32_t GuidHash(GuidValue* self)
{
    // Xor of the four 32-bit words covers the same 16 bytes that equality compares, so equal
    // values hash alike. The copy avoids reading the struct through an int32_t pointer.
    int32_t words[4];
    std::memcpy(words, self, sizeof(words));
    return words[0] ^ words[1] ^ words[2] ^ words[3];
}

bool GuidEquality(GuidValue a, GuidValue b)
{
    return std::memcmp(&a, &b, sizeof(GuidValue)) == 0;
}

bool GuidInequality(GuidValue a, GuidValue b)
{
    return !GuidEquality(a, b);
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kOverride = kPublic | kDravikMethodVirtual;
constexpr uint32_t kStatic = kPublic | kDravikMethodStatic;

// Three fields match the struct one to one; the eight bytes of d are described as a single Int64
// at their offset.
const DravikFieldDefinition kGuidFields[] = {
    {"_a", "System.Int32", offsetof(GuidValue, a), kDravikFieldPrivate},
    {"_b", "System.Int16", offsetof(GuidValue, b), kDravikFieldPrivate},
    {"_c", "System.Int16", offsetof(GuidValue, c), kDravikFieldPrivate},
    {"_d0", "System.Int64", offsetof(GuidValue, d), kDravikFieldPrivate},
};
// Type names in each row must agree with the C++ signature behind the thunk. Functions taking a
// self pointer use DravikInstanceThunkFor, static ones DravikThunkFor. The two Equals rows differ
// by parameter type, and only the Object one is virtual.
const DravikMethodDefinition kGuidMethods[] = {
    {".ctor", "System.Void", "System.String", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&GuidCtorString>},
    {"Parse", "System.Guid", "System.String", kStatic, DravikThunkFor<&GuidParse>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&GuidToString>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&GuidEqualsObject>},
    {"Equals", "System.Boolean", "System.Guid", kPublic, DravikInstanceThunkFor<&GuidEqualsGuid>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&GuidHash>},
    {"op_Equality", "System.Boolean", "System.Guid,System.Guid", kStatic | kDravikMethodSpecialName, DravikThunkFor<&GuidEquality>},
    {"op_Inequality", "System.Boolean", "System.Guid,System.Guid", kStatic | kDravikMethodSpecialName, DravikThunkFor<&GuidInequality>},
};
const DravikClassDefinition kGuidClasses[] = {
    {"System", "Guid", "System.ValueType", kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable, sizeof(GuidValue), kGuidFields,
     kGuidMethods},
};
} // namespace

void corlib_register_guid(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kGuidClasses);
}
