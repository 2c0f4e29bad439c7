// System.Object, value types, primitives, strings, arrays, types and attributes.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibNumbers.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace
{
// Defines the core of the managed class library in native code: objects, value types, primitives,
// strings, arrays, two attributes, DateTime and the basic collection interfaces. Each class has
// functions that do the work, tables that give them managed names, signatures and flags, and a row
// in kCoreClasses that ties the tables together. Managed calls reach the functions through the
// thunks named in the method tables. DravikRegisterCorlib adds these classes and those of the
// other corlib parts to one image, then fills the shared DravikCorlib() record with class
// pointers, which must happen before anything reads that record.
constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kPublicStatic = kPublic | kDravikMethodStatic;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
// Virtual without the new-slot flag: the method overrides the inherited one of the same name and
// signature, as ToString in the primitive tables overrides Object's.
constexpr uint32_t kVirtual = kPublic | kDravikMethodVirtual;
// The new-slot flag opens a fresh virtual slot. Object's own virtual methods use it, since there
// is nothing above them to override.
constexpr uint32_t kNewVirtual = kVirtual | kDravikMethodNewSlot;
// Used for interface methods, whose table rows carry a null thunk because there is no body to
// call.
constexpr uint32_t kAbstract = kNewVirtual | kDravikMethodAbstract;
constexpr uint32_t kSealedClass = kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable;
constexpr uint32_t kStruct = kSealedClass | kDravikClassSequentialLayout;
constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
constexpr uint32_t kGetter = kPublic | kDravikMethodSpecialName;

// Makes a managed string from UTF-8 text; the length is passed along, so the text needs no
// terminator.
DravikString* Str(const std::string& s)
{
    return dravik_string_new_len(s.data(), s.size());
}

// ---- System.Object ----------------------------------------------------------

void ObjectCtor(DravikObject*) {}
// Identity is the default equality. System.ValueType and System.String override it below to
// compare contents.
bool ObjectEquals(DravikObject* self, DravikObject* other)
{
    return self == other;
}
int32_t ObjectGetHashCode(DravikObject* self)
{
    // Hashes the address, so two distinct objects with equal contents usually differ. The low 4
    // bits are dropped, and the bits from 36 up are folded onto the rest: address 0x7F0012345670
    // gives 0x01234567 ^ 0x7F0 = 0x01234297.
    auto bits = reinterpret_cast<uintptr_t>(self);
    return int32_t(uint32_t(bits >> 4) ^ uint32_t(bits >> 36));
}
DravikString* ObjectToString(DravikObject* self)
{
    // The default text is the name of the object's runtime class, not of the class that declares
    // the method.
    return Str(corlib_reflection_name(self->klass));
}
void ObjectFinalize(DravikObject*) {}
DravikObject* ObjectGetType(DravikObject* self)
{
    return dravik_class_get_type_object(self->klass);
}
DravikObject* ObjectMemberwiseClone(DravikObject* self)
{
    return dravik_object_clone(self);
}
bool ObjectReferenceEquals(DravikObject* a, DravikObject* b)
{
    return a == b;
}

// In this and the other tables the type names must agree with the C++ signature of the function in
// the same row, and the thunk must fit the flags: DravikInstanceThunkFor passes the object as the
// first argument, while rows with the static flag use DravikThunkFor.
const DravikMethodDefinition kObjectMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&ObjectCtor>},
    {"Equals", "System.Boolean", "System.Object", kNewVirtual, DravikInstanceThunkFor<&ObjectEquals>},
    {"GetHashCode", "System.Int32", "", kNewVirtual, DravikInstanceThunkFor<&ObjectGetHashCode>},
    {"ToString", "System.String", "", kNewVirtual, DravikInstanceThunkFor<&ObjectToString>},
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot,
     DravikInstanceThunkFor<&ObjectFinalize>},
    {"GetType", "System.Type", "", kPublic, DravikInstanceThunkFor<&ObjectGetType>},
    {"MemberwiseClone", "System.Object", "", kDravikMethodFamily, DravikInstanceThunkFor<&ObjectMemberwiseClone>},
    {"ReferenceEquals", "System.Boolean", "System.Object,System.Object", kPublicStatic,
     DravikThunkFor<&ObjectReferenceEquals>},
};

// ---- value types ----------------------------------------------------------

// Methods declared in System.ValueType and System.Enum take the box, as
// methods of reference types do; only a value type's own methods take its data.
bool ValueTypeEquals(DravikObject* self, DravikObject* other)
{
    // The classes must be identical before the bytes are compared, so a boxed Int32 5 never equals
    // a boxed Int64 5, and both boxes are known to hold the same number of bytes. The comparison
    // is bitwise: reference fields compare by identity, and no Equals of a field is called.
    DravikClass* k = self->klass;
    return other && other->klass == k &&
           std::memcmp(dravik_object_unbox(self), dravik_object_unbox(other), size_t(dravik_class_value_size(k))) == 0;
}

const DravikMethodDefinition kValueTypeMethods[] = {
    {"Equals", "System.Boolean", "System.Object", kVirtual, DravikInstanceThunkFor<&ValueTypeEquals>},
};

// Enums: the name of the literal field with the value, else the number.
DravikString* EnumToString(DravikObject* self)
{
    DravikClass* k = self->klass;
    int64_t value = 0;
    int32_t size = dravik_class_value_size(k);
    // Only the enum's own 1 to 8 bytes are copied. The zeroed start value keeps the remaining
    // upper bytes defined on a little-endian machine.
    std::memcpy(&value, dravik_object_unbox(self), size_t(size));
    if (size < 8)
    {
        // Widens the sign bit to 64 bits by shifting up and back down. A 4-byte -1 is first read
        // as 4294967295; with a shift of 32 it becomes -1 and can match a literal of -1.
        int shift = 64 - size * 8;
        value = (value << shift) >> shift;
    }
    // The literal flag keeps the enum's instance field out of the search. When several names share
    // one value, the first in field order is returned.
    for (DravikField* f : dravik_class_get_fields(k))
        if ((dravik_field_get_flags(f) & kDravikFieldLiteral) && dravik_field_get_literal(f) == value)
            return dravik_string_new(dravik_field_get_name(f));
    return Str(std::to_string(value));
}

// ---- primitives -------------------------------------------------------------

template <class T>
DravikString* IntegerToString(const T* value)
{
    // std::to_string has no overload for the small types, so they promote to int: a byte of 65
    // reads "65", not "A".
    return Str(std::to_string(*value));
}

// Formats with the given number of significant digits; SingleToString passes 7 and DoubleToString
// 15. The sum 0.1 + 0.2 therefore reads "0.3" at 15 digits, and the float 12345678 reads
// "1.234568E+07" at 7.
std::string FormatFloating(double value, int digits)
{
    // NaN is the only value unequal to itself. NaN and the infinities are handled before snprintf,
    // which would write them as "nan" and "inf".
    if (value != value)
        return "NaN";
    if (value == __builtin_inf())
        return "Infinity";
    if (value == -__builtin_inf())
        return "-Infinity";
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.*g", digits, value);
    std::string s = buffer;
    // Exponents read "E+10" / "E-05" in the class library's general format.
    size_t e = s.find('e');
    // %g writes an exponent only for very large or very small values; other results, such as
    // "12.5", skip this block and are returned unchanged.
    if (e != std::string::npos)
    {
        std::string mantissa = s.substr(0, e);
        char sign = s[e + 1];
        std::string exponent = s.substr(e + 2);
        // Some C libraries write three exponent digits. Leading zeros go until two digits remain:
        // "010" becomes "10" and "005" becomes "05", while "100" stays whole.
        while (exponent.size() > 2 && exponent[0] == '0')
            exponent.erase(0, 1);
        s = mantissa + "E" + sign + exponent;
    }
    return s;
}

DravikString* SingleToString(const float* value)
{
    return Str(FormatFloating(*value, 7));
}
DravikString* DoubleToString(const double* value)
{
    return Str(FormatFloating(*value, 15));
}
DravikString* BooleanToString(const bool* value)
{
    return dravik_string_new(*value ? "True" : "False");
}
DravikString* CharToString(const char16_t* value)
{
    return dravik_string_new_utf16(value, 1);
}
DravikString* IntPtrToString(const intptr_t* value)
{
    return Str(std::to_string(*value));
}

// Folds the value's bytes into 32 bits. For types of up to 4 bytes the upper half is zero, so the
// Int32 7 hashes to 7; the Int64 0x100000002 hashes to 1 ^ 2 = 3. Values with equal bytes get
// equal hashes, which agrees with the bitwise Equals of System.ValueType.
template <class T>
int32_t PrimitiveHash(const T* value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, value, sizeof(T));
    return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
}

// ToString(format) for the primitives, with the branch chosen at compile time. Boolean and Char
// ignore the format. Integers are widened to int64_t, which loses their signedness and width, so
// both are passed along: a UInt64 above the Int64 maximum arrives as a negative number and only
// the unsigned flag tells how to read it.
template <class T>
DravikString* PrimitiveToStringFormat(const T* value, DravikString* format)
{
    std::string f = dravik_string_to_utf8(format);
    if constexpr (std::is_same_v<T, bool>)
        return dravik_string_new(*value ? "True" : "False");
    else if constexpr (std::is_same_v<T, char16_t>)
        return dravik_string_new_utf16(value, 1);
    else if constexpr (std::is_floating_point_v<T>)
        return Str(corlib_format_floating(double(*value), sizeof(T) == 4, f));
    else
        return Str(corlib_format_integer(int64_t(*value), std::is_unsigned_v<T>, int32_t(sizeof(T) * 8), f));
}

// Builds the method and field tables of one primitive, named after it: Int32 gives kInt32Methods
// and kInt32Fields, which kCoreClasses refers to. Extra arguments are appended as further method
// rows, as Boolean and Double do for Parse and TryParse. The one field sits at offset 0 because a
// primitive's data is nothing but its value. The tables hold no Equals, so the one declared by the
// parent System.ValueType applies.
#define DRAVIK_PRIMITIVE_METHODS(Name, T, ToStringFn, ...)                                                               \
    const DravikMethodDefinition k##Name##Methods[] = {                                                                \
        {"ToString", "System.String", "", kVirtual, DravikInstanceThunkFor<&ToStringFn>},                             \
        {"ToString", "System.String", "System.String", kPublic, DravikInstanceThunkFor<&PrimitiveToStringFormat<T>>}, \
        {"GetHashCode", "System.Int32", "", kVirtual, DravikInstanceThunkFor<&PrimitiveHash<T>>},                     \
        __VA_ARGS__                                                                                                    \
    };                                                                                                                 \
    const DravikFieldDefinition k##Name##Fields[] = {{"m_value", "System." #Name, 0, kDravikFieldPrivate}};

DRAVIK_PRIMITIVE_METHODS(Boolean, bool, BooleanToString,
    {"Parse", "System.Boolean", "System.String", kPublic | kDravikMethodStatic, DravikThunkFor<&corlib_boolean_parse>},
    {"TryParse", "System.Boolean", "System.String,System.Boolean&", kPublic | kDravikMethodStatic, DravikThunkFor<&corlib_boolean_try_parse>})
DRAVIK_PRIMITIVE_METHODS(Char, char16_t, CharToString)
DRAVIK_PRIMITIVE_METHODS(SByte, int8_t, IntegerToString<int8_t>)
DRAVIK_PRIMITIVE_METHODS(Byte, uint8_t, IntegerToString<uint8_t>)
DRAVIK_PRIMITIVE_METHODS(Int16, int16_t, IntegerToString<int16_t>)
DRAVIK_PRIMITIVE_METHODS(UInt16, uint16_t, IntegerToString<uint16_t>)
DRAVIK_PRIMITIVE_METHODS(Int32, int32_t, IntegerToString<int32_t>)
DRAVIK_PRIMITIVE_METHODS(UInt32, uint32_t, IntegerToString<uint32_t>)
DRAVIK_PRIMITIVE_METHODS(Int64, int64_t, IntegerToString<int64_t>)
DRAVIK_PRIMITIVE_METHODS(UInt64, uint64_t, IntegerToString<uint64_t>)
DRAVIK_PRIMITIVE_METHODS(Single, float, SingleToString)
DRAVIK_PRIMITIVE_METHODS(Double, double, DoubleToString,
    {"Parse", "System.Double", "System.String", kPublic | kDravikMethodStatic, DravikThunkFor<&corlib_double_parse>},
    {"Parse", "System.Double", "System.String,System.IFormatProvider", kPublic | kDravikMethodStatic, DravikThunkFor<&corlib_double_parse_provider>},
    {"Parse", "System.Double", "System.String,System.Globalization.NumberStyles", kPublic | kDravikMethodStatic,
     DravikThunkFor<&corlib_double_parse_styles>},
    {"Parse", "System.Double", "System.String,System.Globalization.NumberStyles,System.IFormatProvider", kPublic | kDravikMethodStatic,
     DravikThunkFor<&corlib_double_parse_styles_provider>},
    {"TryParse", "System.Boolean", "System.String,System.Double&", kPublic | kDravikMethodStatic, DravikThunkFor<&corlib_double_try_parse>},
    {"TryParse", "System.Boolean", "System.String,System.Globalization.NumberStyles,System.IFormatProvider,System.Double&",
     kPublic | kDravikMethodStatic, DravikThunkFor<&corlib_double_try_parse_styles_provider>})
DRAVIK_PRIMITIVE_METHODS(IntPtr, intptr_t, IntPtrToString)
DRAVIK_PRIMITIVE_METHODS(UIntPtr, uintptr_t, IntPtrToString)
#undef DRAVIK_PRIMITIVE_METHODS

// ---- System.String --------------------------------------------------------

int32_t StringLength(DravikString* self)
{
    return self->length;
}
char16_t StringChars(DravikString* self, int32_t index)
{
    // An index equal to the length is already out of range. The check comes first because the
    // characters are read directly from the string's memory.
    if (index < 0 || index >= self->length)
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    return self->chars[index];
}
bool StringEqualsObject(DravikString* self, DravikObject* other)
{
    // Another class or null is unequal rather than an error. The class test must come before the
    // cast, which would otherwise read a foreign object as a string.
    if (!other || other->klass != self->object.klass)
        return false;
    return dravik_string_equal(self, reinterpret_cast<DravikString*>(other));
}
bool StringEqualsStatic(DravikString* a, DravikString* b)
{
    return dravik_string_equal(a, b);
}
bool StringNotEqual(DravikString* a, DravikString* b)
{
    return !dravik_string_equal(a, b);
}
int32_t StringHash(DravikString* self)
{
    // FNV-1a, applied to whole UTF-16 units instead of bytes. The arithmetic is unsigned so that
    // overflow wraps, and the result is reinterpreted as signed; an empty string gives the start
    // value, -2128831035. Strings with the same characters hash alike, as their Equals needs.
    uint32_t h = 2166136261u;
    for (int32_t i = 0; i < self->length; ++i)
        h = (h ^ self->chars[i]) * 16777619u;
    return int32_t(h);
}
DravikString* StringToString(DravikString* self)
{
    return self;
}
bool StringIsNullOrEmpty(DravikString* s)
{
    return !s || s->length == 0;
}
DravikString* StringConcat2(DravikString* a, DravikString* b)
{
    return dravik_string_concat(a, b);
}
DravikString* StringConcat3(DravikString* a, DravikString* b, DravikString* c)
{
    // Joins from the left, so a middle string is made and dropped on each call.
    return dravik_string_concat(dravik_string_concat(a, b), c);
}
// Calls the object's ToString through virtual dispatch, so managed overrides run and may raise. A
// null object yields a null string, which the caller must be ready for.
DravikString* ToStringOf(DravikObject* o)
{
    if (!o)
        return nullptr;
    // Looked up once, on the first call, and kept for the life of the process.
    // DravikRegisterCorlib must have filled DravikCorlib() by then, since the lookup starts from
    // its object class.
    static DravikMethod* toString = dravik_class_get_method_from_name(DravikCorlib().object, "ToString", 0);
    DravikObject* result = dravik_runtime_invoke_virtual(toString, o, nullptr, nullptr);
    return reinterpret_cast<DravikString*>(result);
}
DravikString* StringConcatObjects(DravikObject* a, DravikObject* b)
{
    // ToString runs on both arguments before the join, even when one of them is null or gives an
    // empty text.
    return dravik_string_concat(ToStringOf(a), ToStringOf(b));
}
DravikString* StringSubstring(DravikString* self, int32_t start, int32_t length)
{
    // Written as a subtraction because start + length could overflow; with both known to be
    // nonnegative, self->length - length cannot. For "hello" with start 3 and length 3 the limit
    // is 5 - 3 = 2, so the call raises, while start 2 gives "llo".
    if (start < 0 || length < 0 || start > self->length - length)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range(start < 0 ? "startIndex" : "length"));
    return dravik_string_new_utf16(self->chars + start, size_t(length));
}
DravikString* StringSubstringFrom(DravikString* self, int32_t start)
{
    // A start equal to the length is allowed and gives an empty string.
    if (start < 0 || start > self->length)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("startIndex"));
    return dravik_string_new_utf16(self->chars + start, size_t(self->length - start));
}
// Finds the first ordinal match, comparing UTF-16 units with no regard to culture or case: "ca" in
// "abcab" gives 2, and no match gives -1. StringContains builds on it and so shares its handling
// of null and empty values.
int32_t IndexOfRange(DravikString* self, DravikString* value)
{
    if (!value)
        dravik_raise_exception(dravik_get_exception_argument_null("value"));
    // An empty value is found at the start of any string, the empty one included.
    if (value->length == 0)
        return 0;
    // The loop ends at the last position where the whole value still fits, so memcmp never reads
    // past the characters. Its size is in bytes, two for each unit.
    for (int32_t i = 0; i + value->length <= self->length; ++i)
        if (std::memcmp(self->chars + i, value->chars, size_t(value->length) * 2) == 0)
            return i;
    return -1;
}
int32_t StringIndexOfChar(DravikString* self, char16_t c)
{
    for (int32_t i = 0; i < self->length; ++i)
        if (self->chars[i] == c)
            return i;
    return -1;
}
bool StringContains(DravikString* self, DravikString* value)
{
    return IndexOfRange(self, value) >= 0;
}
bool StringStartsWith(DravikString* self, DravikString* value)
{
    if (!value)
        dravik_raise_exception(dravik_get_exception_argument_null("value"));
    // The length test must come first: it keeps memcmp within self when the value is the longer
    // one. An empty value compares zero bytes and matches.
    return value->length <= self->length && std::memcmp(self->chars, value->chars, size_t(value->length) * 2) == 0;
}
bool StringEndsWith(DravikString* self, DravikString* value)
{
    if (!value)
        dravik_raise_exception(dravik_get_exception_argument_null("value"));
    // As in StringStartsWith, the length test guards the comparison; here it also keeps the start
    // offset, self->length - value->length, from going negative.
    return value->length <= self->length &&
           std::memcmp(self->chars + self->length - value->length, value->chars, size_t(value->length) * 2) == 0;
}
// Builds the result from left to right. Matches do not overlap and inserted text is not searched
// again: "aaa" with "aa" replaced by "b" gives "ba".
DravikString* StringReplace(DravikString* self, DravikString* from, DravikString* to)
{
    if (!from)
        dravik_raise_exception(dravik_get_exception_argument_null("oldValue"));
    // An empty search text would match at every position without moving i forward, so the loop
    // below would never end.
    if (from->length == 0)
        dravik_raise_exception(dravik_get_exception_argument("oldValue", "String cannot be of zero length."));
    std::u16string out;
    for (int32_t i = 0; i < self->length;)
    {
        if (i + from->length <= self->length && std::memcmp(self->chars + i, from->chars, size_t(from->length) * 2) == 0)
        {
            // A null replacement acts as an empty one, so matches are removed.
            if (to)
                out.append(to->chars, size_t(to->length));
            i += from->length;
        }
        else
            out.push_back(self->chars[i++]);
    }
    return dravik_string_new_utf16(out.data(), out.size());
}
// Changes only the ASCII letters, where the two cases lie 32 apart ('a' is 97, 'A' is 65); all
// other characters stay as they are. The length is therefore unchanged, and the result does not
// depend on culture.
DravikString* StringChangeCase(DravikString* self, bool upper)
{
    DravikString* s = dravik_string_new_utf16(self->chars, size_t(self->length));
    for (int32_t i = 0; i < s->length; ++i)
    {
        // A reference into the string made above, so the writes below change that string and leave
        // self's characters alone.
        char16_t& c = s->chars[i];
        if (upper && c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        else if (!upper && c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    }
    return s;
}
DravikString* StringToUpper(DravikString* self)
{
    return StringChangeCase(self, true);
}
DravikString* StringToLower(DravikString* self)
{
    return StringChangeCase(self, false);
}
// Works on one UTF-16 unit. The range 9 to 13 covers tab, line feed, vertical tab, form feed and
// carriage return; the rest are next line, no-break space, the line and paragraph separators and
// the ideographic space.
bool IsWhite(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13) || c == 0x85 || c == 0xa0 || c == 0x2028 || c == 0x2029 || c == 0x3000;
}
DravikString* StringTrim(DravikString* self)
{
    int32_t b = 0;
    int32_t e = self->length;
    // Both loops stop where b and e meet. For a string of white space alone, b reaches e here, the
    // second loop does not run and the result is empty.
    while (b < e && IsWhite(self->chars[b]))
        ++b;
    while (e > b && IsWhite(self->chars[e - 1]))
        --e;
    return dravik_string_new_utf16(self->chars + b, size_t(e - b));
}
// Orders by UTF-16 unit value, with null before any string and equal to null. Callers should rely
// on the sign alone, as the size varies: "a" against "c" gives -2.
int32_t StringCompareOrdinal(DravikString* a, DravikString* b)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    int32_t n = std::min(a->length, b->length);
    for (int32_t i = 0; i < n; ++i)
        if (a->chars[i] != b->chars[i])
            return int32_t(a->chars[i]) - int32_t(b->chars[i]);
    // The common part is equal, so the shorter string sorts first: "ab" against "abc" gives -1,
    // and equal strings give 0.
    return a->length - b->length;
}

// The fixed-argument overloads gather their arguments into a local array, which lives only for the
// call. A null argument still counts as one, so it reaches dravik_string_format as an element,
// unlike a null args array in StringFormatArray.
DravikString* StringFormat1(DravikString* format, DravikObject* a)
{
    DravikObject* args[] = {a};
    return dravik_string_format(format, args, 1);
}
DravikString* StringFormat2(DravikString* format, DravikObject* a, DravikObject* b)
{
    DravikObject* args[] = {a, b};
    return dravik_string_format(format, args, 2);
}
DravikString* StringFormat3(DravikString* format, DravikObject* a, DravikObject* b, DravikObject* c)
{
    DravikObject* args[] = {a, b, c};
    return dravik_string_format(format, args, 3);
}
DravikString* StringFormatArray(DravikString* format, DravikArray* args)
{
    if (!args)
        dravik_raise_exception(dravik_get_exception_argument_null("args"));
    // The elements are handed over in place as object references, which fits the System.Object[]
    // signature in the table; an array of value types could not be read this way.
    return dravik_string_format(format, dravik_array_data<DravikObject*>(args), int32_t(args->length));
}

// Overloads share a name and are told apart by their parameter types. The static Equals and
// op_Equality share one function, and op_Inequality is its exact negation.
const DravikMethodDefinition kStringMethods[] = {
    {"Format", "System.String", "System.String,System.Object", kPublicStatic, DravikThunkFor<&StringFormat1>},
    {"Format", "System.String", "System.String,System.Object,System.Object", kPublicStatic,
     DravikThunkFor<&StringFormat2>},
    {"Format", "System.String", "System.String,System.Object,System.Object,System.Object", kPublicStatic,
     DravikThunkFor<&StringFormat3>},
    {"Format", "System.String", "System.String,System.Object[]", kPublicStatic, DravikThunkFor<&StringFormatArray>},
    {"get_Length", "System.Int32", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&StringLength>},
    {"get_Chars", "System.Char", "System.Int32", kPublic | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&StringChars>},
    {"Equals", "System.Boolean", "System.Object", kVirtual, DravikInstanceThunkFor<&StringEqualsObject>},
    {"Equals", "System.Boolean", "System.String,System.String", kPublicStatic, DravikThunkFor<&StringEqualsStatic>},
    {"op_Equality", "System.Boolean", "System.String,System.String", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&StringEqualsStatic>},
    {"op_Inequality", "System.Boolean", "System.String,System.String", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&StringNotEqual>},
    {"GetHashCode", "System.Int32", "", kVirtual, DravikInstanceThunkFor<&StringHash>},
    {"ToString", "System.String", "", kVirtual, DravikInstanceThunkFor<&StringToString>},
    {"IsNullOrEmpty", "System.Boolean", "System.String", kPublicStatic, DravikThunkFor<&StringIsNullOrEmpty>},
    {"Concat", "System.String", "System.String,System.String", kPublicStatic, DravikThunkFor<&StringConcat2>},
    {"Concat", "System.String", "System.String,System.String,System.String", kPublicStatic,
     DravikThunkFor<&StringConcat3>},
    {"Concat", "System.String", "System.Object,System.Object", kPublicStatic, DravikThunkFor<&StringConcatObjects>},
    {"Substring", "System.String", "System.Int32", kPublic, DravikInstanceThunkFor<&StringSubstringFrom>},
    {"Substring", "System.String", "System.Int32,System.Int32", kPublic, DravikInstanceThunkFor<&StringSubstring>},
    {"IndexOf", "System.Int32", "System.Char", kPublic, DravikInstanceThunkFor<&StringIndexOfChar>},
    {"IndexOf", "System.Int32", "System.String", kPublic, DravikInstanceThunkFor<&IndexOfRange>},
    {"Contains", "System.Boolean", "System.String", kPublic, DravikInstanceThunkFor<&StringContains>},
    {"StartsWith", "System.Boolean", "System.String", kPublic, DravikInstanceThunkFor<&StringStartsWith>},
    {"EndsWith", "System.Boolean", "System.String", kPublic, DravikInstanceThunkFor<&StringEndsWith>},
    {"Replace", "System.String", "System.String,System.String", kPublic, DravikInstanceThunkFor<&StringReplace>},
    {"ToUpperInvariant", "System.String", "", kPublic, DravikInstanceThunkFor<&StringToUpper>},
    {"ToLowerInvariant", "System.String", "", kPublic, DravikInstanceThunkFor<&StringToLower>},
    {"Trim", "System.String", "", kPublic, DravikInstanceThunkFor<&StringTrim>},
    {"CompareOrdinal", "System.Int32", "System.String,System.String", kPublicStatic,
     DravikThunkFor<&StringCompareOrdinal>},
};
// Describes the native layout of DravikString to managed code, with offsets taken from the struct
// itself so that the two cannot drift apart. m_firstChar marks where the characters begin; the
// others follow it in memory.
const DravikFieldDefinition kStringFields[] = {
    {"m_stringLength", "System.Int32", offsetof(DravikString, length), kDravikFieldPrivate},
    {"m_firstChar", "System.Char", offsetof(DravikString, chars), kDravikFieldPrivate},
};

// ---- System.Array -----------------------------------------------------------

int32_t ArrayLength(DravikArray* self)
{
    return int32_t(self->length);
}
int32_t ArrayRank(DravikArray* self)
{
    return dravik_class_get_rank(self->object.klass);
}
DravikObject* ArrayGetValue(DravikArray* self, int32_t index)
{
    // The sign is tested before the cast to unsigned, which would turn -1 into 4294967295.
    if (index < 0 || uint32_t(index) >= self->length)
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    DravikClass* e = dravik_class_get_element_class(self->object.klass);
    void* slot = dravik_array_addr(self, size_t(dravik_array_element_size(self->object.klass)), uint32_t(index));
    // Value elements are boxed from the slot, so the caller gets an object rather than the slot
    // itself; for reference elements the slot holds the object pointer, which is returned as it
    // is.
    return dravik_class_is_valuetype(e) ? dravik_value_box(e, slot) : *static_cast<DravikObject**>(slot);
}
// Zeroes the bytes of the range, which leaves null in reference elements and zero in numbers. The
// array keeps its length.
void ArrayClear(DravikArray* array, int32_t index, int32_t length)
{
    if (!array)
        dravik_raise_exception(dravik_get_exception_argument_null("array"));
    // The sum is taken in 64 bits: index 2147483647 with length 1 gives 2147483648, where 32 bits
    // would overflow. Length 0 is valid even at index == array length.
    if (index < 0 || length < 0 || int64_t(index) + length > int64_t(array->length))
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    size_t size = size_t(dravik_array_element_size(array->object.klass));
    std::memset(dravik_array_addr(array, size, uint32_t(index)), 0, size * size_t(length));
}
// Copies a range between two arrays, or within one, after all checks have passed, so a call that
// raises leaves the destination untouched.
void ArrayCopy(DravikArray* source, int32_t sourceIndex, DravikArray* dest, int32_t destIndex, int32_t length)
{
    if (!source)
        dravik_raise_exception(dravik_get_exception_argument_null("sourceArray"));
    if (!dest)
        dravik_raise_exception(dravik_get_exception_argument_null("destinationArray"));
    if (sourceIndex < 0 || destIndex < 0 || length < 0 || int64_t(sourceIndex) + length > int64_t(source->length) ||
        int64_t(destIndex) + length > int64_t(dest->length))
        dravik_raise_exception(dravik_get_exception_argument("length", "Destination array was not long enough."));
    DravikClass* se = dravik_class_get_element_class(source->object.klass);
    DravikClass* de = dravik_class_get_element_class(dest->object.klass);
    // Copying raw slots works only when both arrays store elements alike. Equal element classes
    // do, and so do references copied to a base class or interface: string[] to object[] passes.
    // int[] to object[] raises because each element would need a box, and object[] to string[]
    // raises because no element is checked one by one.
    if (se != de && !(dravik_class_is_assignable_from(de, se) && !dravik_class_is_valuetype(se)))
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System",
                                                              "ArrayTypeMismatchException", nullptr));
    // The source's element size serves both arrays: past the check above, their element classes
    // are the same or both are references.
    size_t size = size_t(dravik_array_element_size(source->object.klass));
    // memmove and not memcpy, since source and destination may be the same array with overlapping
    // ranges, as when elements are shifted by one place.
    std::memmove(dravik_array_addr(dest, size, uint32_t(destIndex)), dravik_array_addr(source, size, uint32_t(sourceIndex)),
                 size * size_t(length));
}

const DravikMethodDefinition kArrayMethods[] = {
    {"get_Length", "System.Int32", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ArrayLength>},
    {"get_Rank", "System.Int32", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ArrayRank>},
    {"GetValue", "System.Object", "System.Int32", kPublic, DravikInstanceThunkFor<&ArrayGetValue>},
    {"Clear", "System.Void", "System.Array,System.Int32,System.Int32", kPublicStatic, DravikThunkFor<&ArrayClear>},
    {"Copy", "System.Void", "System.Array,System.Int32,System.Array,System.Int32,System.Int32", kPublicStatic,
     DravikThunkFor<&ArrayCopy>},
};

// ---- attributes -------------------------------------------------------------

using AttributeUsage = CorlibAttributeUsage;

void AttributeUsageCtor(AttributeUsage* self, int32_t validOn)
{
    self->validOn = validOn;
    // Sets the default for an attribute that names only its targets. allowMultiple is not written
    // here and keeps what the allocated object holds.
    self->inherited = true;
}
int32_t AttributeUsageValidOn(AttributeUsage* self)
{
    return self->validOn;
}
bool AttributeUsageAllowMultiple(AttributeUsage* self)
{
    return self->allowMultiple;
}
bool AttributeUsageInherited(AttributeUsage* self)
{
    return self->inherited;
}

// The offsets come from the native struct, so the managed fields and the functions above read the
// same memory.
const DravikFieldDefinition kAttributeUsageFields[] = {
    {"m_attributeTarget", "System.Int32", offsetof(AttributeUsage, validOn), kDravikFieldPrivate},
    {"m_allowMultiple", "System.Boolean", offsetof(AttributeUsage, allowMultiple), kDravikFieldPrivate},
    {"m_inherited", "System.Boolean", offsetof(AttributeUsage, inherited), kDravikFieldPrivate},
};
const DravikMethodDefinition kAttributeUsageMethods[] = {
    {".ctor", "System.Void", "System.Int32", kCtor, DravikInstanceThunkFor<&AttributeUsageCtor>},
    {"get_ValidOn", "System.Int32", "", kGetter, DravikInstanceThunkFor<&AttributeUsageValidOn>},
    {"get_AllowMultiple", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&AttributeUsageAllowMultiple>},
    {"get_Inherited", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&AttributeUsageInherited>},
};
// AttributeUsageAttribute carries an attribute of its own class; its row in kCoreClasses refers to
// this table.
const DravikAttributeDefinition kAttributeUsageOnAttributes[] = {{"System.AttributeUsageAttribute"}};

// Native view of a FixedBufferAttribute object. The object header must come first, because the
// thunks pass the managed object as a FixedBuffer pointer, and sizeof this struct is the instance
// size given in kCoreClasses.
struct FixedBuffer
{
    DravikObject header;
    DravikObject* elementType;
    int32_t length;
};
// Stops the build if the first field does not start right after a 16-byte header.
static_assert(offsetof(FixedBuffer, elementType) == 16);

void FixedBufferCtor(FixedBuffer* self, DravikObject* elementType, int32_t length)
{
    self->elementType = elementType;
    self->length = length;
}
DravikObject* FixedBufferElementType(FixedBuffer* self)
{
    return self->elementType;
}
int32_t FixedBufferLength(FixedBuffer* self)
{
    return self->length;
}
const DravikFieldDefinition kFixedBufferFields[] = {
    {"elementType", "System.Type", offsetof(FixedBuffer, elementType), kDravikFieldPrivate},
    {"length", "System.Int32", offsetof(FixedBuffer, length), kDravikFieldPrivate},
};
const DravikMethodDefinition kFixedBufferMethods[] = {
    {".ctor", "System.Void", "System.Type,System.Int32", kCtor, DravikInstanceThunkFor<&FixedBufferCtor>},
    {"get_ElementType", "System.Type", "", kGetter, DravikInstanceThunkFor<&FixedBufferElementType>},
    {"get_Length", "System.Int32", "", kGetter, DravikInstanceThunkFor<&FixedBufferLength>},
};

// ---- System.DateTime ---------------------------------------------------------

// Ticks of 100 ns since 0001-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000;

// The value's data is just the tick count, so self points straight at it.
int64_t DateTimeTicks(const int64_t* self)
{
    return *self;
}
int64_t DateTimeUtcNow()
{
    using namespace std::chrono;
    // Nanoseconds since 1970 divided by 100 give ticks, and the constant moves the origin back to
    // year 1: one second after the Unix epoch adds 1000000000 / 100 = 10000000 ticks. The plain
    // int64_t serves as the returned DateTime because that struct holds nothing else.
    return kUnixEpochTicks + duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}
// The 8-byte size of DateTime in kCoreClasses matches this single field at offset 0.
const DravikFieldDefinition kDateTimeFields[] = {{"_ticks", "System.Int64", 0, kDravikFieldPrivate}};
const DravikMethodDefinition kDateTimeMethods[] = {
    {"get_Ticks", "System.Int64", "", kGetter, DravikInstanceThunkFor<&DateTimeTicks>},
    {"get_UtcNow", "System.DateTime", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&DateTimeUtcNow>},
    {"get_Now", "System.DateTime", "", kPublicStatic | kDravikMethodSpecialName, DravikThunkFor<&DateTimeUtcNow>},
};

// ---- interfaces ---------------------------------------------------------------

const DravikMethodDefinition kIDisposableMethods[] = {{"Dispose", "System.Void", "", kAbstract, nullptr}};
// The interface tables only declare signatures. Implementing classes supply the bodies, so the
// names and type strings here are the contract that they have to match.
const DravikMethodDefinition kIEnumeratorMethods[] = {
    {"MoveNext", "System.Boolean", "", kAbstract, nullptr},
    {"get_Current", "System.Object", "", kAbstract | kDravikMethodSpecialName, nullptr},
    {"Reset", "System.Void", "", kAbstract, nullptr},
};
const DravikMethodDefinition kIEnumerableMethods[] = {
    {"GetEnumerator", "System.Collections.IEnumerator", "", kAbstract, nullptr},
};
const DravikMethodDefinition kICollectionMethods[] = {
    {"get_Count", "System.Int32", "", kAbstract | kDravikMethodSpecialName, nullptr},
};
const DravikMethodDefinition kIListMethods[] = {
    {"get_Item", "System.Object", "System.Int32", kAbstract | kDravikMethodSpecialName, nullptr},
    {"set_Item", "System.Void", "System.Int32,System.Object", kAbstract | kDravikMethodSpecialName, nullptr},
    {"Add", "System.Int32", "System.Object", kAbstract, nullptr},
    {"Clear", "System.Void", "", kAbstract, nullptr},
};
const DravikMethodDefinition kIDictionaryMethods[] = {
    {"get_Item", "System.Object", "System.Object", kAbstract | kDravikMethodSpecialName, nullptr},
    {"set_Item", "System.Void", "System.Object,System.Object", kAbstract | kDravikMethodSpecialName, nullptr},
    {"Contains", "System.Boolean", "System.Object", kAbstract, nullptr},
    {"Remove", "System.Void", "System.Object", kAbstract, nullptr},
};
const char* const kICollectionParents[] = {"System.Collections.IEnumerable"};
// IList names only ICollection and gets IEnumerable through it, since kICollectionParents names
// that one.
const char* const kIListParents[] = {"System.Collections.ICollection"};

// Replaces the class name that Object.ToString would give. Enum declares no Equals here, so it
// keeps the bitwise one of its parent System.ValueType.
const DravikMethodDefinition kEnumMethods[] = {
    {"ToString", "System.String", "", kVirtual, DravikInstanceThunkFor<&EnumToString>},
};

// Each row gives namespace, name, parent, flags, instance size, fields, methods, attributes and
// interfaces; trailing columns may be left out. Sizes follow two rules: reference classes count
// the object header, as in sizeof(DravikString), while value types count their data alone, such as
// 4 for Int32 and 0 for Void. Every parent or interface that a row names stands in an earlier row,
// and new rows should keep that order.
const DravikClassDefinition kCoreClasses[] = {
    {"System", "Object", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(DravikObject), {},
     kObjectMethods},
    {"System", "ValueType", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable,
     sizeof(DravikObject), {}, kValueTypeMethods},
    {"System", "Enum", "System.ValueType", kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable,
     sizeof(DravikObject), {}, kEnumMethods},
    {"System", "Void", "System.ValueType", kStruct, 0},
    {"System", "Boolean", "System.ValueType", kStruct, 1, kBooleanFields, kBooleanMethods},
    {"System", "Char", "System.ValueType", kStruct, 2, kCharFields, kCharMethods},
    {"System", "SByte", "System.ValueType", kStruct, 1, kSByteFields, kSByteMethods},
    {"System", "Byte", "System.ValueType", kStruct, 1, kByteFields, kByteMethods},
    {"System", "Int16", "System.ValueType", kStruct, 2, kInt16Fields, kInt16Methods},
    {"System", "UInt16", "System.ValueType", kStruct, 2, kUInt16Fields, kUInt16Methods},
    {"System", "Int32", "System.ValueType", kStruct, 4, kInt32Fields, kInt32Methods},
    {"System", "UInt32", "System.ValueType", kStruct, 4, kUInt32Fields, kUInt32Methods},
    {"System", "Int64", "System.ValueType", kStruct, 8, kInt64Fields, kInt64Methods},
    {"System", "UInt64", "System.ValueType", kStruct, 8, kUInt64Fields, kUInt64Methods},
    {"System", "Single", "System.ValueType", kStruct, 4, kSingleFields, kSingleMethods},
    {"System", "Double", "System.ValueType", kStruct, 8, kDoubleFields, kDoubleMethods},
    {"System", "IntPtr", "System.ValueType", kStruct, sizeof(void*), kIntPtrFields, kIntPtrMethods},
    {"System", "UIntPtr", "System.ValueType", kStruct, sizeof(void*), kUIntPtrFields, kUIntPtrMethods},
    {"System", "String", nullptr, kSealedClass, sizeof(DravikString), kStringFields, kStringMethods},
    {"System", "Array", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable,
     sizeof(DravikArray), {}, kArrayMethods},
    {"System", "Attribute", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable,
     sizeof(DravikObject)},
    {"System", "AttributeUsageAttribute", "System.Attribute", kSealedClass, sizeof(AttributeUsage),
     kAttributeUsageFields, kAttributeUsageMethods, kAttributeUsageOnAttributes},
    {"System.Runtime.CompilerServices", "FixedBufferAttribute", "System.Attribute", kSealedClass, sizeof(FixedBuffer),
     kFixedBufferFields, kFixedBufferMethods},
    {"System", "DateTime", "System.ValueType", kStruct, 8, kDateTimeFields, kDateTimeMethods},
    {"System", "IDisposable", nullptr, kInterface, 0, {}, kIDisposableMethods},
    {"System.Collections", "IEnumerator", nullptr, kInterface, 0, {}, kIEnumeratorMethods},
    {"System.Collections", "IEnumerable", nullptr, kInterface, 0, {}, kIEnumerableMethods},
    {"System.Collections", "ICollection", nullptr, kInterface, 0, {}, kICollectionMethods, {}, kICollectionParents},
    {"System.Collections", "IList", nullptr, kInterface, 0, {}, kIListMethods, {}, kIListParents},
    {"System.Collections", "IDictionary", nullptr, kInterface, 0, {}, kIDictionaryMethods, {}, kICollectionParents},
};

} // namespace

// One record for the whole process, made on first use with every pointer null. Only
// DravikRegisterCorlib fills it here, so a reader that comes earlier sees null classes.
DravikCorlibClasses& DravikCorlib()
{
    static DravikCorlibClasses classes{};
    return classes;
}

// Builds the mscorlib image in two phases: first all classes are added, then the ones that native
// code needs directly are looked up by name. It has to finish before other runtime code uses
// DravikCorlib().
void DravikRegisterCorlib()
{
    DravikImage* image = dravik_image_register("mscorlib.dll");
    dravik_image_add_classes(image, kCoreClasses);
    corlib_register_exceptions(image);
    corlib_register_delegates(image);
    corlib_register_collections(image);
    corlib_register_reflection(image);
    corlib_register_threading(image);
    corlib_register_io(image);
    corlib_register_guid(image);
    corlib_register_diagnostics(image);
    corlib_register_appdomain(image);
    corlib_register_async(image);
    corlib_register_text(image);
    corlib_register_uri(image);
    corlib_register_regex(image);
    corlib_register_encoding(image);
    corlib_register_decimal(image);
    corlib_register_numbers(image);
    corlib_register_members(image);
    corlib_register_convert(image);

    // Finds a class by its exact namespace and name. A missing one is fatal at startup, with its
    // name in the message, instead of leaving a null pointer to fail later at some distant use.
    auto get = [image](const char* ns, const char* name) {
        DravikClass* k = dravik_class_from_name(image, ns, name);
        if (!k)
            DravikFatal("core class %s.%s is missing", ns, name);
        return k;
    };
    // The lookups come after all registrations because Type, Exception, Delegate,
    // MulticastDelegate and MethodInfo are not in kCoreClasses and have to come from the other
    // corlib_register calls. A class that native code needs by pointer takes a field in this
    // record and a line here.
    DravikCorlibClasses& c = DravikCorlib();
    c.object = get("System", "Object");
    c.valueType = get("System", "ValueType");
    c.enumClass = get("System", "Enum");
    c.voidClass = get("System", "Void");
    c.boolean = get("System", "Boolean");
    c.charClass = get("System", "Char");
    c.sbyte = get("System", "SByte");
    c.byte = get("System", "Byte");
    c.int16 = get("System", "Int16");
    c.uint16 = get("System", "UInt16");
    c.int32 = get("System", "Int32");
    c.uint32 = get("System", "UInt32");
    c.int64 = get("System", "Int64");
    c.uint64 = get("System", "UInt64");
    c.single = get("System", "Single");
    c.doubleClass = get("System", "Double");
    c.intPtr = get("System", "IntPtr");
    c.uintPtr = get("System", "UIntPtr");
    c.string = get("System", "String");
    c.array = get("System", "Array");
    c.type = get("System", "Type");
    c.attribute = get("System", "Attribute");
    c.exception = get("System", "Exception");
    c.delegate = get("System", "Delegate");
    c.multicastDelegate = get("System", "MulticastDelegate");
    c.methodInfo = get("System.Reflection", "MethodInfo");
}
