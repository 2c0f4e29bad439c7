#pragma once
// An asset class with a stored form of every common shape, for file tests.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeObject.h"

class SerializeTestAsset : public NamedObject
{
    VORLA_DECLARE_OBJECT(SerializeTestAsset, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(SerializeTestAsset)
public:
    int32_t m_Value = 0;
    float m_Scale = 0;
    dynamic_array<float> m_Samples;
    PPtr<Object> m_Other;
    bool m_Flag = false;
};

void RegisterClass_SerializeTestAsset();
const int32_t kSerializeTestAssetID = 90100;
