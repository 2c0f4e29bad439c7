/*
 * Creates, measures, copies and boxes managed objects, and converts their strings between UTF-8
 * and UTF-16. Allocation goes through DravikAllocateRaw, after which the class pointer and any
 * length are filled in, and a refused allocation comes back as null. Building a string from UTF-8
 * takes two passes over the same decoder, one to count units and one to write them, so both must
 * see identical bytes. Leading ASCII is handled apart from the decoder, since there one byte is
 * one unit.
 */
#include "Platform/ManagedRuntime/DravikObject.h"

#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstring>

namespace
{
// Beyond this an allocation is refused rather than attempted.
constexpr size_t kMaxObjectBytes = size_t(1) << 31;

size_t StringBytes(size_t length)
{
    // The extra unit is the closing 0. A string of 3 units takes 20 + 4 * 2 = 28 bytes.
    return offsetof(DravikString, chars) + (length + 1) * sizeof(char16_t);
}

DravikString* AllocateString(size_t length)
{
    // The length is stored as int32_t, so a larger count could not be represented.
    if (length > size_t(INT32_MAX))
        return nullptr;
    size_t bytes = StringBytes(length);
    // The flag says that the block holds no references to collected objects; a string's payload is
    // plain code units.
    auto* s = static_cast<DravikString*>(DravikAllocateRaw(bytes, true));
    if (!s)
        return nullptr;
    s->object.klass = DravikCorlib().string;
    s->length = int32_t(length);
    s->chars[length] = 0;
    return s;
}

// Decodes one UTF-8 sequence; invalid bytes give U+FFFD and advance by one.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end)
{
    // The caller guarantees p < end. Every path advances p by at least one byte, which is what
    // ends the loops built on this function.
    unsigned char c = *p;
    if (c < 0x80)
    {
        ++p;
        return c;
    }
    int extra = c >= 0xf0 && c <= 0xf4 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 && c < 0xe0 ? 1 : -1;
    // Tested before any following byte is read: with E2 82 at the very end, extra is 2 and only 2
    // bytes remain, so the result is U+FFFD and decoding resumes at 82.
    if (extra < 0 || end - p <= extra)
    {
        ++p;
        return 0xfffd;
    }
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for 1, 2 or 3 following
    // bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    char32_t cp = c & (0x3f >> extra);
    for (int i = 1; i <= extra; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
        {
            ++p;
            return 0xfffd;
        }
        cp = (cp << 6) | (p[i] & 0x3f);
    }
    // Smallest code point that needs each length, indexed by extra. It rejects overlong forms: E0
    // 80 80 decodes to 0, below 0x800.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
    {
        ++p;
        return 0xfffd;
    }
    p += extra + 1;
    return cp;
}
} // namespace

DravikObject* dravik_object_new(DravikClass* klass)
{
    // Runs before the size and flags of the class are read.
    DravikReady(klass);
    auto* o = static_cast<DravikObject*>(DravikAllocateRaw(size_t(klass->instanceSize), klass->pointerFree));
    if (!o)
        return nullptr;
    o->klass = klass;
    if (klass->hasFinalizer)
        DravikRegisterFinalizer(o);
    return o;
}

DravikClass* dravik_object_get_class(DravikObject* object)
{
    return object->klass;
}

size_t dravik_object_get_size(DravikObject* object)
{
    DravikClass* k = object->klass;
    // Strings and arrays vary in size per object, so their size comes from the stored length; for
    // the rest the class's instanceSize, which includes the header, is enough.
    if (k == DravikCorlib().string)
        return StringBytes(size_t(reinterpret_cast<DravikString*>(object)->length));
    if (k->rank > 0)
        return kDravikArrayHeaderSize + size_t(reinterpret_cast<DravikArray*>(object)->length) * size_t(k->elementSize);
    return size_t(k->instanceSize);
}

DravikObject* dravik_object_clone(DravikObject* object)
{
    size_t bytes = dravik_object_get_size(object);
    DravikClass* k = object->klass;
    bool pointerFree = k == DravikCorlib().string || k->pointerFree;
    auto* copy = static_cast<DravikObject*>(DravikAllocateRaw(bytes, pointerFree));
    if (!copy)
        return nullptr;
    std::memcpy(copy, object, bytes);
    // The byte copy brought the source's monitor along. Keeping it would make both objects share
    // one lock record, which is deleted when the source is finalized.
    copy->monitor = nullptr;
    // Finalizers are registered per object, so copying the bytes does not carry the registration
    // over.
    if (k->hasFinalizer)
        DravikRegisterFinalizer(copy);
    return copy;
}

DravikObject* dravik_object_isinst(DravikObject* object, DravikClass* klass)
{
    if (!object)
        return nullptr;
    return dravik_class_is_assignable_from(klass, object->klass) ? object : nullptr;
}

DravikObject* dravik_value_box(DravikClass* valueClass, const void* data)
{
    DravikReady(valueClass);
    // For a reference type, data points at a reference rather than at the value's bytes, and that
    // same object is returned without a new box.
    if (!valueClass->valueType)
        return *static_cast<DravikObject* const*>(data);
    DravikObject* box = dravik_object_new(valueClass);
    // instanceSize counts the header, so only the part past it is copied: a value type with
    // instanceSize 24 copies 8 bytes.
    if (box)
        std::memcpy(reinterpret_cast<char*>(box) + kDravikObjectHeaderSize, data,
                    size_t(valueClass->instanceSize) - kDravikObjectHeaderSize);
    return box;
}

void* dravik_object_unbox(DravikObject* boxed)
{
    return reinterpret_cast<char*>(boxed) + kDravikObjectHeaderSize;
}

DravikString* dravik_string_new(const char* utf8)
{
    // Null text counts as zero bytes and gives an empty string, not null.
    return dravik_string_new_len(utf8, utf8 ? std::strlen(utf8) : 0);
}

namespace
{
// Hands each UTF-16 code unit of the UTF-8 bytes to unit(u); stops early,
// false, when unit returns false.
template<class Unit>
bool ForEachUtf16Unit(const char* utf8, size_t byteLength, Unit unit)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = begin + byteLength;
    for (const unsigned char* p = begin; p < end;)
    {
        char32_t cp = DecodeUtf8(p, end);
        if (cp >= 0x10000)
        {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose top bits 0x3D
            // give D83D and low ten bits 0x200 give DE00.
            cp -= 0x10000;
            if (!unit(char16_t(0xd800 + (cp >> 10))) || !unit(char16_t(0xdc00 + (cp & 0x3ff))))
                return false;
        }
        else if (!unit(char16_t(cp)))
            return false;
    }
    return true;
}

// Length of the leading run of ASCII bytes: most texts are ASCII throughout,
// and an ASCII byte is its own UTF-16 unit.
size_t AsciiPrefix(const char* utf8, size_t byteLength)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    for (; i + 8 <= byteLength; i += 8)
    {
        uint64_t word;
        // memcpy allows any alignment. The mask tests the top bit of eight bytes at once, so byte
        // order does not matter.
        std::memcpy(&word, p + i, sizeof(word));
        if ((word & 0x8080808080808080ull) != 0)
            break;
    }
    // Finds the exact end inside the last block. With 11 bytes and the first non-ASCII one at
    // index 9, the word loop stops at 8 and this loop at 9.
    while (i < byteLength && p[i] < 0x80)
        ++i;
    return i;
}
} // namespace

DravikString* dravik_string_new_len(const char* utf8, size_t byteLength)
{
    const size_t ascii = AsciiPrefix(utf8, byteLength);
    // Count first so the string is allocated once.
    size_t units = ascii;
    // This pass only counts; the callback returns true so that the walk reaches the end.
    ForEachUtf16Unit(utf8 + ascii, byteLength - ascii, [&](char16_t) { return ++units != 0; });
    DravikString* s = AllocateString(units);
    if (!s)
        return nullptr;
    char16_t* out = s->chars;
    for (size_t i = 0; i < ascii; ++i)
        *out++ = char16_t(static_cast<unsigned char>(utf8[i]));
    // Must produce exactly as many units as the counting pass, because out has no bound of its
    // own.
    ForEachUtf16Unit(utf8 + ascii, byteLength - ascii, [&](char16_t u) {
        *out++ = u;
        return true;
    });
    return s;
}

bool dravik_string_equal_utf8(const DravikString* s, const char* utf8, size_t byteLength)
{
    if (!s)
        return false;
    const char16_t* chars = s->chars;
    const size_t length = size_t(s->length);
    size_t i = 0;
    for (; i < byteLength && i < length && static_cast<unsigned char>(utf8[i]) < 0x80; ++i)
        if (chars[i] != char16_t(utf8[i]))
            return false;
    const size_t ascii = i;
    // The bound on i is checked before chars is read, so text longer than the string fails there;
    // text that is shorter passes the walk and fails the final length test.
    return ForEachUtf16Unit(utf8 + ascii, byteLength - ascii, [&](char16_t u) { return i < length && chars[i++] == u; }) &&
           i == length;
}

DravikString* dravik_string_new_utf16(const char16_t* chars, size_t length)
{
    DravikString* s = AllocateString(length);
    if (s && length)
        std::memcpy(s->chars, chars, length * sizeof(char16_t));
    return s;
}

DravikString* dravik_string_empty()
{
    return AllocateString(0);
}

size_t dravik_utf16_to_utf8(const char16_t* chars, size_t length, char* out)
{
    char* o = out;
    for (size_t i = 0; i < length; ++i)
    {
        char32_t cp = chars[i];
        if (cp < 0x80)
        {
            *o++ = char(cp);
            continue;
        }
        // Joins a high and a low surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, written as F0 9F 98 80. The index moves on once more because two units were
        // used.
        if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < length && chars[i + 1] >= 0xdc00 && chars[i + 1] <= 0xdfff)
        {
            cp = 0x10000 + ((cp - 0xd800) << 10) + (chars[i + 1] - 0xdc00);
            ++i;
        }
        else if (cp >= 0xd800 && cp <= 0xdfff)
            cp = 0xfffd;
        if (cp < 0x80)
            *o++ = char(cp);
        else if (cp < 0x800)
        {
            *o++ = char(0xc0 | (cp >> 6));
            *o++ = char(0x80 | (cp & 0x3f));
        }
        else if (cp < 0x10000)
        {
            *o++ = char(0xe0 | (cp >> 12));
            *o++ = char(0x80 | ((cp >> 6) & 0x3f));
            *o++ = char(0x80 | (cp & 0x3f));
        }
        else
        {
            *o++ = char(0xf0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3f));
            *o++ = char(0x80 | ((cp >> 6) & 0x3f));
            *o++ = char(0x80 | (cp & 0x3f));
        }
    }
    return size_t(o - out);
}

void dravik_string_to_utf8(const DravikString* s, std::string& out)
{
    const size_t length = s != nullptr ? size_t(s->length) : 0;
    size_t ascii = 0;
    while (ascii < length && s->chars[ascii] < 0x80)
        ++ascii;
    // Up to three bytes per unit past the ASCII run: a pair of surrogates
    // makes four from two.
    out.resize(ascii == length ? length : ascii + (length - ascii) * 3);
    for (size_t i = 0; i < ascii; ++i)
        out[i] = char(s->chars[i]);
    // Trims the worst-case room to what was written. For "aé" the buffer is first 1 + 3 = 4 bytes,
    // the encoder writes 2, and the final size is 3.
    if (ascii != length)
        out.resize(ascii + dravik_utf16_to_utf8(s->chars + ascii, length - ascii, out.data() + ascii));
}

std::string dravik_string_to_utf8(const DravikString* s)
{
    std::string out;
    dravik_string_to_utf8(s, out);
    return out;
}

bool dravik_string_equal(const DravikString* a, const DravikString* b)
{
    if (a == b)
        return true;
    // Equal lengths are needed before the memcmp, which reads a->length units from both sides.
    if (!a || !b || a->length != b->length)
        return false;
    return std::memcmp(a->chars, b->chars, size_t(a->length) * sizeof(char16_t)) == 0;
}

DravikString* dravik_string_concat(DravikString* a, DravikString* b)
{
    // A null operand counts as empty, so two nulls give a new empty string.
    size_t la = a ? size_t(a->length) : 0;
    size_t lb = b ? size_t(b->length) : 0;
    DravikString* s = AllocateString(la + lb);
    if (!s)
        return nullptr;
    if (la)
        std::memcpy(s->chars, a->chars, la * sizeof(char16_t));
    if (lb)
        std::memcpy(s->chars + la, b->chars, lb * sizeof(char16_t));
    return s;
}

DravikArray* dravik_array_new(DravikClass* elementClass, uint32_t length)
{
    DravikClass* k = DravikReady(dravik_array_class_get(elementClass, 1));
    // Widened to size_t before multiplying, so the limit check below sees the full product rather
    // than a wrapped 32-bit one.
    size_t bytes = kDravikArrayHeaderSize + size_t(length) * size_t(k->elementSize);
    if (bytes > kMaxObjectBytes)
        return nullptr;
    auto* a = static_cast<DravikArray*>(DravikAllocateRaw(bytes, k->pointerFree));
    if (!a)
        return nullptr;
    a->object.klass = k;
    a->length = length;
    return a;
}

void dravik_array_set_ref(DravikArray* a, uint32_t index, DravikObject* value)
{
    if (index >= a->length)
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    dravik_array_data<DravikObject*>(a)[index] = value;
}

DravikObject* dravik_array_get_ref(DravikArray* a, uint32_t index)
{
    if (index >= a->length)
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    return dravik_array_data<DravikObject*>(a)[index];
}
