#include "Runtime/Core/Modules/GenericPropertyBinding.h"

#include "Runtime/Utilities/CRC32.h"

#include <cstring>

namespace
{
uint32_t NameHash(const char* text, size_t length)
{
    return CRCDone(CRCFeed(CRCBegin(), text, length));
}
} // namespace

void GenericPropertyBinding::Register(const char* name, const Vorla::Type* valueType, GetFloatFunction getter,
                                      SetFloatFunction setter)
{
    if (m_Count >= kMaxProperties)
        return;
    m_Properties[m_Count++] = Property{NameHash(name, std::strlen(name)), valueType, getter, setter};
}

int GenericPropertyBinding::IndexOf(const BoundCurve& bound) const
{
    const intptr_t index = reinterpret_cast<intptr_t>(bound.valueAddress);
    return index >= 0 && index < m_Count && bound.boundObject != nullptr ? int(index) : -1;
}

float GenericPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    const int index = IndexOf(bound);
    return index < 0 ? 0.0f : m_Properties[index].getter(*bound.boundObject);
}

void GenericPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    const int index = IndexOf(bound);
    if (index >= 0)
        m_Properties[index].setter(*bound.boundObject, value);
}

bool GenericPropertyBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, uint32_t& outAttribute) const
{
    if (pptrCurve)
        return false;
    const uint32_t hash = NameHash(attribute.c_str(), attribute.size());
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Properties[i].hash == hash)
        {
            outAttribute = hash;
            return true;
        }
    }
    return false;
}

const Vorla::Type* GenericPropertyBinding::BindValue(Object&, uint32_t attribute, bool pptrCurve, BoundCurve& bound) const
{
    if (pptrCurve)
        return nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        if (m_Properties[i].hash == attribute)
        {
            bound.valueAddress = reinterpret_cast<void*>(intptr_t(i));
            return m_Properties[i].valueType;
        }
    }
    return nullptr;
}
