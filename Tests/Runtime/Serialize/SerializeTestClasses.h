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

// The same stored form under a class ID that fits the 16-bit class field of
// files before format 16.
class ShortIDTestAsset : public SerializeTestAsset
{
    VORLA_DECLARE_OBJECT(ShortIDTestAsset, SerializeTestAsset)
    VORLA_DECLARE_SERIALIZE_OBJECT(ShortIDTestAsset)
};

void RegisterClass_ShortIDTestAsset();
const int32_t kShortIDTestAssetID = 30100;
