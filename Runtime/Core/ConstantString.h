#pragma once
// A one-pointer immutable string. Common names point into the common string
// block and cost nothing; other texts live in a reference-counted heap copy
// shared by every copy of the ConstantString. Counts change atomically, so
// copies may be handed between threads; one ConstantString object itself
// belongs to one thread at a time.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstdint>
#include <cstring>

class ConstantString
{
public:
    ConstantString() : m_buffer(nullptr) {}
    ConstantString(const char* text, MemLabelId label) : m_buffer(nullptr) { assign(text, label); }
    ConstantString(const ConstantString& other) : m_buffer(nullptr) { assign(other); }
    ~ConstantString() { cleanup(); }

    ConstantString& operator=(const ConstantString& other)
    {
        assign(other);
        return *this;
    }

    // Needs the common string table (ordered start-up at order -1); without it
    // every text is copied.
    void assign(const char* text, MemLabelId label);
    void assign(const ConstantString& other);
    // The empty common string.
    void create_empty();
    // Releases the text; the string is null afterwards.
    void cleanup();

    // Null reads as the empty text.
    const char* c_str() const { return m_buffer ? m_buffer : ""; }
    bool empty() const { return m_buffer == nullptr || m_buffer[0] == '\0'; }
    bool is_null() const { return m_buffer == nullptr; }
    bool owns_heap_copy() const;
    // The heap copy's reference count; 0 for common strings and null.
    int32_t reference_count() const;

    bool operator==(const ConstantString& other) const { return m_buffer == other.m_buffer || std::strcmp(c_str(), other.c_str()) == 0; }
    bool operator==(const char* text) const { return std::strcmp(c_str(), text ? text : "") == 0; }

private:
    // Heap copy layout: int32 reference count, MemLabelId, characters, NUL.
    static constexpr size_t kPrefixSize = 8;
    int32_t* ref_count_ptr() const { return reinterpret_cast<int32_t*>(const_cast<char*>(m_buffer) - kPrefixSize); }
    MemLabelId* label_ptr() const { return reinterpret_cast<MemLabelId*>(const_cast<char*>(m_buffer) - kPrefixSize + 4); }

    const char* m_buffer;
};
