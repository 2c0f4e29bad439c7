#pragma once
// The owned texts and tagged values that native code hands to script
// receivers. Copies are always deep, so a sender may free its buffers as soon
// as it has built a value.

#include <cstdint>

// An owned, NUL-terminated copy of a text; null data reads as the empty text.
class SimpleString
{
public:
    // Measures the text with strlen.
    static constexpr uint32_t kMeasure = 0xFFFFFFFFu;

    SimpleString() = default;
    // A null text gives the empty string; a non-null text of length 0 still
    // gets its one-byte buffer.
    SimpleString(const char* text, uint32_t length = kMeasure);
    SimpleString(const SimpleString& other);
    SimpleString& operator=(const SimpleString& other);
    // Takes the other's buffer and leaves it empty; the result is what a
    // copy would give (an empty text has no buffer).
    SimpleString(SimpleString&& other) noexcept;
    SimpleString& operator=(SimpleString&& other) noexcept;
    ~SimpleString();

    uint32_t length() const { return m_Length; }
    const char* c_str() const { return m_Data != nullptr ? m_Data : ""; }
    // Null for a string that never held a text.
    const char* data() const { return m_Data; }

private:
    // Texts this short (the receivers' paths and method names) live in the
    // string itself: a message then costs no blocks for them.
    static constexpr uint32_t kInlineLength = 23;

    void CopyFrom(const SimpleString& other);
    // Room for length characters and the NUL, into m_Data.
    void Acquire(uint32_t length);
    void Release();

    uint32_t m_Length = 0;
    char* m_Data = nullptr;
    char m_Inline[kInlineLength + 1];
};

class VariantValue
{
public:
    enum Kind : int32_t
    {
        kEmpty = 1,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    // Count and owned elements; null elements when the count is 0.
    class VariantArray
    {
    public:
        VariantArray() = default;
        explicit VariantArray(int32_t count);
        VariantArray(const VariantArray& other);
        VariantArray& operator=(const VariantArray& other);
        VariantArray(VariantArray&& other) noexcept;
        VariantArray& operator=(VariantArray&& other) noexcept;
        ~VariantArray();

        int32_t count() const { return m_Count; }
        VariantValue& operator[](int32_t i) { return m_Elements[i]; }
        const VariantValue& operator[](int32_t i) const { return m_Elements[i]; }

    private:
        void CopyFrom(const VariantArray& other);

        int32_t m_Count = 0;
        VariantValue* m_Elements = nullptr;
    };

    VariantValue() = default;

    static VariantValue FromInt(int32_t value);
    static VariantValue FromFloat(float value);
    static VariantValue FromString(const char* text, int32_t intValue = -1, float floatValue = -1.0f);
    static VariantValue FromArray(const VariantArray& array);

    // Every field is copied whatever the kind.
    Kind kind = kEmpty;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    SimpleString text;
    VariantArray array;
};
