// System.Text.Encoding, UTF8Encoding, ASCIIEncoding. Both encodings replace
// what they cannot represent instead of raising, as the class library's
// default encoders do: U+FFFD for broken UTF-8 or UTF-16, '?' for non-ASCII.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibEncoding.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstring>

std::string corlib_encoding_utf8_bytes(const char16_t* chars, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string corlib_encoding_utf8_chars(const uint8_t* bytes, size_t length)
{
    std::u16string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length)
    {
        const uint8_t lead = bytes[i];
        if (lead < 0x80)
        {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // The well-formed ranges of each sequence's first continuation byte
        // decide where an ill-formed subsequence ends.
        size_t count = 0;
        uint8_t low = 0x80, high = 0xBF;
        uint32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            count = 1, c = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            count = 2, c = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            count = 3, c = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        size_t taken = 1;
        bool complete = count > 0;
        for (size_t k = 0; k < count; ++k)
        {
            const size_t at = i + 1 + k;
            const uint8_t lo = k == 0 ? low : 0x80, hi = k == 0 ? high : 0xBF;
            if (at >= length || bytes[at] < lo || bytes[at] > hi)
            {
                complete = false;
                break;
            }
            c = (c << 6) | (bytes[at] & 0x3F);
            ++taken;
        }
        i += taken;
        if (!complete)
            out += u'\uFFFD';
        else if (c >= 0x10000)
        {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

std::string corlib_encoding_ascii_bytes(const char16_t* chars, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        const char16_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF)
            ++i;
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

std::u16string corlib_encoding_ascii_chars(const uint8_t* bytes, size_t length)
{
    std::u16string out(length, u'?');
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] < 0x80)
            out[i] = bytes[i];
    return out;
}

namespace
{
// The two encodings are told apart by their code page.
struct CorlibEncodingObject
{
    DravikObject header;
    int32_t codePage;
};
static_assert(offsetof(CorlibEncodingObject, codePage) == 16);

struct EncodingStatics
{
    DravikObject* utf8;
    DravikObject* ascii;
};

constexpr int32_t kUtf8CodePage = 65001;
constexpr int32_t kAsciiCodePage = 20127;

DravikClass* EncodingClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System.Text", name);
}

EncodingStatics* Statics()
{
    return static_cast<EncodingStatics*>(dravik_class_get_static_data(EncodingClass("Encoding")));
}

void Utf8Ctor(CorlibEncodingObject* self)
{
    self->codePage = kUtf8CodePage;
}

void AsciiCtor(CorlibEncodingObject* self)
{
    self->codePage = kAsciiCodePage;
}

template <void (*Ctor)(CorlibEncodingObject*)>
DravikObject* NewEncoding(const char* className)
{
    DravikObject* encoding = dravik_object_new(EncodingClass(className));
    Ctor(reinterpret_cast<CorlibEncodingObject*>(encoding));
    return encoding;
}

void EncodingStaticCtor()
{
    EncodingStatics* statics = Statics();
    statics->utf8 = NewEncoding<&Utf8Ctor>("UTF8Encoding");
    statics->ascii = NewEncoding<&AsciiCtor>("ASCIIEncoding");
}

DravikObject* GetUtf8()
{
    return Statics()->utf8;
}

DravikObject* GetAscii()
{
    return Statics()->ascii;
}

bool IsUtf8(CorlibEncodingObject* self)
{
    return self->codePage == kUtf8CodePage;
}

DravikArray* GetBytes(CorlibEncodingObject* self, DravikString* text)
{
    if (text == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("s"));
    const std::string bytes = IsUtf8(self) ? corlib_encoding_utf8_bytes(dravik_string_chars(text), dravik_string_length(text))
                                           : corlib_encoding_ascii_bytes(dravik_string_chars(text), dravik_string_length(text));
    DravikArray* array = dravik_array_new(DravikCorlib().byte, static_cast<uint32_t>(bytes.size()));
    if (array == nullptr)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OutOfMemoryException",
                                                              "Insufficient memory to continue the execution of the program."));
    if (!bytes.empty())
        std::memcpy(dravik_array_data<uint8_t>(array), bytes.data(), bytes.size());
    return array;
}

DravikString* GetStringRange(CorlibEncodingObject* self, DravikArray* bytes, int32_t index, int32_t count)
{
    if (bytes == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("bytes"));
    if (index < 0)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("index"));
    if (count < 0 || static_cast<int64_t>(index) + count > static_cast<int64_t>(dravik_array_length(bytes)))
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("count"));
    const uint8_t* data = dravik_array_data<uint8_t>(bytes) + index;
    const std::u16string chars = IsUtf8(self) ? corlib_encoding_utf8_chars(data, static_cast<size_t>(count))
                                              : corlib_encoding_ascii_chars(data, static_cast<size_t>(count));
    return dravik_string_new_utf16(chars.data(), chars.size());
}

DravikString* GetString(CorlibEncodingObject* self, DravikArray* bytes)
{
    if (bytes == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_null("bytes"));
    return GetStringRange(self, bytes, 0, static_cast<int32_t>(dravik_array_length(bytes)));
}

DravikString* GetWebName(CorlibEncodingObject* self)
{
    return dravik_string_new(IsUtf8(self) ? "utf-8" : "us-ascii");
}

int32_t GetCodePage(CorlibEncodingObject* self)
{
    return self->codePage;
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kVirtual = kPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
constexpr uint32_t kGetter = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kStaticGetter = kGetter | kDravikMethodStatic;

const DravikFieldDefinition kEncodingFields[] = {
    {"m_codePage", "System.Int32", offsetof(CorlibEncodingObject, codePage), kDravikFieldPrivate},
    {"s_utf8", "System.Text.Encoding", offsetof(EncodingStatics, utf8), kDravikFieldPrivate | kDravikFieldStatic},
    {"s_ascii", "System.Text.Encoding", offsetof(EncodingStatics, ascii), kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kEncodingMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName, DravikThunkFor<&EncodingStaticCtor>},
    {"get_UTF8", "System.Text.Encoding", "", kStaticGetter, DravikThunkFor<&GetUtf8>},
    {"get_ASCII", "System.Text.Encoding", "", kStaticGetter, DravikThunkFor<&GetAscii>},
    {"GetBytes", "System.Byte[]", "System.String", kVirtual, DravikInstanceThunkFor<&GetBytes>},
    {"GetString", "System.String", "System.Byte[]", kVirtual, DravikInstanceThunkFor<&GetString>},
    {"GetString", "System.String", "System.Byte[],System.Int32,System.Int32", kVirtual, DravikInstanceThunkFor<&GetStringRange>},
    {"get_WebName", "System.String", "", kGetter | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&GetWebName>},
    {"get_CodePage", "System.Int32", "", kGetter | kDravikMethodVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&GetCodePage>},
};

const DravikMethodDefinition kUtf8Methods[] = {
    {".ctor", "System.Void", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Utf8Ctor>},
};
const DravikMethodDefinition kAsciiMethods[] = {
    {".ctor", "System.Void", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&AsciiCtor>},
};

const DravikClassDefinition kEncodingClasses[] = {
    {"System.Text", "Encoding", nullptr, kDravikClassPublic | kDravikClassAbstract | kDravikClassSerializable, sizeof(CorlibEncodingObject),
     kEncodingFields, kEncodingMethods, {}, {}, nullptr, sizeof(EncodingStatics)},
    {"System.Text", "UTF8Encoding", "System.Text.Encoding", kDravikClassPublic | kDravikClassSerializable, sizeof(CorlibEncodingObject), {},
     kUtf8Methods},
    {"System.Text", "ASCIIEncoding", "System.Text.Encoding", kDravikClassPublic | kDravikClassSerializable, sizeof(CorlibEncodingObject), {},
     kAsciiMethods},
};
} // namespace

void corlib_register_encoding(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kEncodingClasses);
}
