#include "Runtime/WebScripting/VariantValue.h"

#include <cstring>
#include <utility>

SimpleString::SimpleString(const char* text, uint32_t length)
{
    if (text == nullptr)
        return;
    if (length == kMeasure)
        length = static_cast<uint32_t>(std::strlen(text));
    m_Length = length;
    Acquire(length);
    std::memcpy(m_Data, text, length);
    m_Data[length] = '\0';
}

SimpleString::SimpleString(const SimpleString& other)
{
    CopyFrom(other);
}

SimpleString& SimpleString::operator=(const SimpleString& other)
{
    if (this == &other)
        return *this;
    Release();
    m_Length = 0;
    CopyFrom(other);
    return *this;
}

SimpleString::SimpleString(SimpleString&& other) noexcept
{
    *this = std::move(other);
}

SimpleString& SimpleString::operator=(SimpleString&& other) noexcept
{
    if (this == &other)
        return *this;
    Release();
    m_Length = other.m_Length;
    if (other.m_Length == 0)
        other.Release();
    else if (other.m_Data == other.m_Inline)
    {
        m_Data = m_Inline;
        std::memcpy(m_Inline, other.m_Inline, static_cast<size_t>(m_Length) + 1);
        other.m_Data = nullptr;
    }
    else
    {
        m_Data = other.m_Data;
        other.m_Data = nullptr;
    }
    other.m_Length = 0;
    return *this;
}

SimpleString::~SimpleString()
{
    Release();
}

void SimpleString::CopyFrom(const SimpleString& other)
{
    m_Length = other.m_Length;
    if (other.m_Length == 0)
        return;
    Acquire(m_Length);
    std::memcpy(m_Data, other.m_Data, static_cast<size_t>(m_Length) + 1);
}

void SimpleString::Acquire(uint32_t length)
{
    m_Data = length <= kInlineLength ? m_Inline : new char[static_cast<size_t>(length) + 1];
}

void SimpleString::Release()
{
    if (m_Data != m_Inline)
        delete[] m_Data;
    m_Data = nullptr;
}

VariantValue::VariantArray::VariantArray(int32_t count)
{
    if (count <= 0)
        return;
    m_Count = count;
    m_Elements = new VariantValue[count];
}

VariantValue::VariantArray::VariantArray(const VariantArray& other)
{
    CopyFrom(other);
}

VariantValue::VariantArray& VariantValue::VariantArray::operator=(const VariantArray& other)
{
    if (this == &other)
        return *this;
    delete[] m_Elements;
    m_Elements = nullptr;
    m_Count = 0;
    CopyFrom(other);
    return *this;
}

VariantValue::VariantArray::VariantArray(VariantArray&& other) noexcept
{
    *this = std::move(other);
}

VariantValue::VariantArray& VariantValue::VariantArray::operator=(VariantArray&& other) noexcept
{
    if (this == &other)
        return *this;
    delete[] m_Elements;
    m_Count = other.m_Count;
    m_Elements = other.m_Elements;
    other.m_Count = 0;
    other.m_Elements = nullptr;
    return *this;
}

VariantValue::VariantArray::~VariantArray()
{
    delete[] m_Elements;
}

void VariantValue::VariantArray::CopyFrom(const VariantArray& other)
{
    if (other.m_Count <= 0)
        return;
    m_Count = other.m_Count;
    m_Elements = new VariantValue[m_Count];
    for (int32_t i = 0; i < m_Count; ++i)
        m_Elements[i] = other.m_Elements[i];
}

VariantValue VariantValue::FromInt(int32_t value)
{
    VariantValue v;
    v.kind = kInt;
    v.intValue = value;
    return v;
}

VariantValue VariantValue::FromFloat(float value)
{
    VariantValue v;
    v.kind = kFloat;
    v.floatValue = value;
    return v;
}

VariantValue VariantValue::FromString(const char* text, int32_t intValue, float floatValue)
{
    VariantValue v;
    v.kind = kString;
    v.intValue = intValue;
    v.floatValue = floatValue;
    v.text = SimpleString(text);
    return v;
}

VariantValue VariantValue::FromArray(const VariantArray& array)
{
    VariantValue v;
    v.kind = kArray;
    v.array = array;
    return v;
}
