// System.Text.StringBuilder: one growable char[] and its used length. The
// capacity starts at 16 and at least doubles when an append needs more, so
// appending to a builder that was cleared allocates nothing once it has grown.

#include "Platform/ManagedRuntime/ClassLibrary/CorlibFormatting.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibRegistration.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibText.h"
#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace
{
// Implements a managed string builder directly on its two fields, a character array and the count
// of characters in use. Appends and length changes first reserve room, which may replace the
// array, and then write behind the used part. Constructors set the length to zero before
// allocating, because allocation carries over as many characters as the length says. The tables at
// the end expose these functions as managed methods.
constexpr int32_t kDefaultCapacity = 16;

// Points into the current array, so it must be fetched again after Reserve or Allocate, which may
// replace that array.
char16_t* Chars(CorlibStringBuilder* self)
{
    return dravik_array_data<char16_t>(self->chunkChars);
}

// Counts a missing array as zero room, so a builder without one gets its array on the first
// append.
int32_t Capacity(CorlibStringBuilder* self)
{
    return self->chunkChars != nullptr ? static_cast<int32_t>(dravik_array_length(self->chunkChars)) : 0;
}

// Expects capacity to be at least the used length, as that many characters are copied over. The
// new array is put in place last, so a failed allocation leaves the builder as it was.
void Allocate(CorlibStringBuilder* self, int32_t capacity)
{
    DravikArray* grown = dravik_array_new(DravikCorlib().charClass, static_cast<uint32_t>(capacity));
    if (grown == nullptr)
        dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "OutOfMemoryException",
                                                              "Insufficient memory to continue the execution of the program."));
    if (self->chunkLength > 0)
        std::memcpy(dravik_array_data<char16_t>(grown), Chars(self), static_cast<size_t>(self->chunkLength) * sizeof(char16_t));
    self->chunkChars = grown;
}

// Room for extra more characters; the length stays.
void Reserve(CorlibStringBuilder* self, int64_t extra)
{
    // Added in 64 bits, so a total beyond INT32_MAX is caught by the check below instead of
    // wrapping to a negative number.
    const int64_t needed = static_cast<int64_t>(self->chunkLength) + extra;
    if (needed > INT32_MAX)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("requiredLength"));
    if (needed <= Capacity(self))
        return;
    // With capacity 16 and 10 characters in use, 10 more need 20 and get 32, while 100 more need
    // 110 and get exactly 110, because doubling is not enough.
    int64_t capacity = std::max<int64_t>(kDefaultCapacity, static_cast<int64_t>(Capacity(self)) * 2);
    if (capacity < needed)
        capacity = needed;
    // Doubling can pass the 32-bit limit: 1,500,000,000 would become 3,000,000,000. The cap still
    // covers what is needed, which was checked against the same limit.
    Allocate(self, static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX)));
}

// A count of zero returns before chars is looked at, which lets CtorString pass null for a missing
// string.
CorlibStringBuilder* AppendChars(CorlibStringBuilder* self, const char16_t* chars, int32_t count)
{
    if (count <= 0)
        return self;
    Reserve(self, count);
    std::memcpy(Chars(self) + self->chunkLength, chars, static_cast<size_t>(count) * sizeof(char16_t));
    self->chunkLength += count;
    return self;
}

// Turns each byte into one character, so it suits the ASCII text of formatted numbers but not
// multi-byte UTF-8. The cast through unsigned char keeps a byte above 0x7F from being
// sign-extended.
CorlibStringBuilder* AppendAscii(CorlibStringBuilder* self, const std::string& text)
{
    Reserve(self, static_cast<int64_t>(text.size()));
    // Taken after Reserve, since an earlier pointer could refer to the replaced array.
    char16_t* out = Chars(self) + self->chunkLength;
    for (char c : text)
        *out++ = static_cast<char16_t>(static_cast<unsigned char>(c));
    self->chunkLength += static_cast<int32_t>(text.size());
    return self;
}

void Ctor(CorlibStringBuilder* self)
{
    self->chunkLength = 0;
    Allocate(self, kDefaultCapacity);
}

void CtorCapacity(CorlibStringBuilder* self, int32_t capacity)
{
    if (capacity < 0)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("capacity"));
    self->chunkLength = 0;
    // A requested capacity of zero means the default of 16; other values are taken exactly.
    Allocate(self, capacity == 0 ? kDefaultCapacity : capacity);
}

// Null counts as an empty string. The array is sized up front, 16 for 5 characters and 20 for 20,
// so the append below does not have to grow it.
void CtorString(CorlibStringBuilder* self, DravikString* value)
{
    const int32_t length = value != nullptr ? dravik_string_length(value) : 0;
    self->chunkLength = 0;
    Allocate(self, std::max(kDefaultCapacity, length));
    AppendChars(self, value != nullptr ? dravik_string_chars(value) : nullptr, length);
}

CorlibStringBuilder* AppendString(CorlibStringBuilder* self, DravikString* value)
{
    return value != nullptr ? AppendChars(self, dravik_string_chars(value), dravik_string_length(value)) : self;
}

CorlibStringBuilder* AppendChar(CorlibStringBuilder* self, char16_t value)
{
    return AppendChars(self, &value, 1);
}

CorlibStringBuilder* AppendInt32(CorlibStringBuilder* self, int32_t value)
{
    return AppendAscii(self, std::to_string(value));
}

// As Single.ToString() writes it.
CorlibStringBuilder* AppendSingle(CorlibStringBuilder* self, float value)
{
    return AppendAscii(self, corlib_format_floating(value, true, "G"));
}

int32_t GetLength(CorlibStringBuilder* self)
{
    return self->chunkLength;
}

// Shorter cuts; longer pads with U+0000.
void SetLength(CorlibStringBuilder* self, int32_t length)
{
    if (length < 0)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("value"));
    if (length > self->chunkLength)
    {
        Reserve(self, static_cast<int64_t>(length) - self->chunkLength);
        // The unused part may still hold characters from before a cut. Without clearing, "abc" cut
        // to 1 and extended to 3 would show "bc" again.
        std::memset(Chars(self) + self->chunkLength, 0, static_cast<size_t>(length - self->chunkLength) * sizeof(char16_t));
    }
    self->chunkLength = length;
}

int32_t GetCapacity(CorlibStringBuilder* self)
{
    return Capacity(self);
}

// Checked against the used length, not the capacity, so leftover characters cannot be read.
// Reading and writing raise different exception types for a bad index.
char16_t GetChar(CorlibStringBuilder* self, int32_t index)
{
    if (index < 0 || index >= self->chunkLength)
        dravik_raise_exception(dravik_get_exception_index_out_of_range());
    return Chars(self)[index];
}

void SetChar(CorlibStringBuilder* self, int32_t index, char16_t value)
{
    if (index < 0 || index >= self->chunkLength)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("index"));
    Chars(self)[index] = value;
}

// Resets the count and keeps the array, so the capacity is unchanged.
CorlibStringBuilder* Clear(CorlibStringBuilder* self)
{
    self->chunkLength = 0;
    return self;
}

DravikString* ToString(CorlibStringBuilder* self)
{
    // An empty builder passes a literal instead of touching its array, which may be missing.
    return dravik_string_new_utf16(self->chunkLength > 0 ? Chars(self) : u"", static_cast<size_t>(self->chunkLength));
}

constexpr uint32_t kPublic = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kCtor = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kPublic | kDravikMethodSpecialName;
constexpr uint32_t kOverride = kPublic | kDravikMethodVirtual;
constexpr const char* kBuilder = "System.Text.StringBuilder";

const DravikFieldDefinition kStringBuilderFields[] = {
    {"m_ChunkChars", "System.Char[]", offsetof(CorlibStringBuilder, chunkChars), kDravikFieldPrivate},
    {"m_ChunkLength", "System.Int32", offsetof(CorlibStringBuilder, chunkLength), kDravikFieldPrivate},
};
// The Append overloads differ just in their parameter type and return the builder itself, so calls
// can be chained.
const DravikMethodDefinition kStringBuilderMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&Ctor>},
    {".ctor", "System.Void", "System.Int32", kCtor, DravikInstanceThunkFor<&CtorCapacity>},
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&CtorString>},
    {"Append", kBuilder, "System.String", kPublic, DravikInstanceThunkFor<&AppendString>},
    {"Append", kBuilder, "System.Char", kPublic, DravikInstanceThunkFor<&AppendChar>},
    {"Append", kBuilder, "System.Int32", kPublic, DravikInstanceThunkFor<&AppendInt32>},
    {"Append", kBuilder, "System.Single", kPublic, DravikInstanceThunkFor<&AppendSingle>},
    {"get_Length", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetLength>},
    {"set_Length", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetLength>},
    {"get_Capacity", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&GetCapacity>},
    {"get_Chars", "System.Char", "System.Int32", kAccessor, DravikInstanceThunkFor<&GetChar>},
    {"set_Chars", "System.Void", "System.Int32,System.Char", kAccessor, DravikInstanceThunkFor<&SetChar>},
    {"Clear", kBuilder, "", kPublic, DravikInstanceThunkFor<&Clear>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&ToString>},
};
const DravikClassDefinition kTextClasses[] = {
    {"System.Text", "StringBuilder", nullptr, kDravikClassPublic | kDravikClassSealed | kDravikClassSerializable,
     sizeof(CorlibStringBuilder), kStringBuilderFields, kStringBuilderMethods},
};
} // namespace

void corlib_register_text(DravikImage* corlib)
{
    dravik_image_add_classes(corlib, kTextClasses);
}
