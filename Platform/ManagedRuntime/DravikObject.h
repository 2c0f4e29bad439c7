#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DravikClass;

// Every managed object starts with this 16-byte header.
struct DravikObject
{
    DravikClass* klass;
    void* monitor;
};
static_assert(sizeof(DravikObject) == 16, "object header is 16 bytes");

constexpr size_t kDravikObjectHeaderSize = sizeof(DravikObject);

// One-dimensional arrays: 32-byte header, elements packed after it.
struct DravikArray
{
    DravikObject object;
    void* bounds;       // null for one-dimensional arrays
    uint32_t length;
    uint32_t reserved;
};
static_assert(sizeof(DravikArray) == 32, "array header is 32 bytes");
static_assert(offsetof(DravikArray, length) == 24, "array length follows the bounds");

constexpr size_t kDravikArrayHeaderSize = sizeof(DravikArray);

// UTF-16 code units, always followed by a 0 unit that the length does not count.
struct DravikString
{
    DravikObject object;
    int32_t length;
    char16_t chars[1];
};
static_assert(offsetof(DravikString, chars) == 20, "string characters follow the length");

// Allocation. Objects are zero-filled and no constructor runs; the calling
// thread must be attached to the runtime. Null when the heap refuses.
DravikObject* dravik_object_new(DravikClass* klass);
DravikClass* dravik_object_get_class(DravikObject* object);
size_t dravik_object_get_size(DravikObject* object);
// Shallow copy of an object (or array) of the same class.
DravikObject* dravik_object_clone(DravikObject* object);
// Null when the object is not an instance of the class (or a subclass / implementer).
DravikObject* dravik_object_isinst(DravikObject* object, DravikClass* klass);

// Boxing: the value lies 16 bytes into the box.
DravikObject* dravik_value_box(DravikClass* valueClass, const void* data);
void* dravik_object_unbox(DravikObject* boxed);

// Strings. Invalid UTF-8 sequences become U+FFFD.
DravikString* dravik_string_new(const char* utf8);
DravikString* dravik_string_new_len(const char* utf8, size_t byteLength);
DravikString* dravik_string_new_utf16(const char16_t* chars, size_t length);
DravikString* dravik_string_empty();
inline int32_t dravik_string_length(const DravikString* s) { return s->length; }
inline char16_t* dravik_string_chars(DravikString* s) { return s->chars; }
// UTF-8 bytes of a string; unpaired surrogates become U+FFFD. Null gives "".
std::string dravik_string_to_utf8(const DravikString* s);
// The same into out, which keeps its room: "" for null.
void dravik_string_to_utf8(const DravikString* s, std::string& out);
// Writes at most 3 bytes per code unit into out (a surrogate pair makes 4 from 2, so 3 * length bytes
// suffice); returns the byte count.
size_t dravik_utf16_to_utf8(const char16_t* chars, size_t length, char* out);
bool dravik_string_equal(const DravikString* a, const DravikString* b);
// Whether the string holds exactly these UTF-8 bytes as new_len would decode
// them; false for null. Makes nothing.
bool dravik_string_equal_utf8(const DravikString* s, const char* utf8, size_t byteLength);
DravikString* dravik_string_concat(DravikString* a, DravikString* b);

// Arrays of one dimension. The element class decides the element size.
DravikArray* dravik_array_new(DravikClass* elementClass, uint32_t length);
inline uint32_t dravik_array_length(const DravikArray* a) { return a->length; }
// Address of element i; no bounds check.
inline void* dravik_array_addr(DravikArray* a, size_t elementSize, uint32_t index)
{
    return reinterpret_cast<char*>(a) + kDravikArrayHeaderSize + size_t(index) * elementSize;
}
template <class T>
inline T* dravik_array_data(DravikArray* a)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(a) + kDravikArrayHeaderSize);
}
// Stores a reference element; bounds-checked, raises System.IndexOutOfRangeException.
void dravik_array_set_ref(DravikArray* a, uint32_t index, DravikObject* value);
DravikObject* dravik_array_get_ref(DravikArray* a, uint32_t index);
