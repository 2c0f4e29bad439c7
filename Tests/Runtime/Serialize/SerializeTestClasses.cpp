/*
 * Defines the stored form of the two asset classes the file tests write and read, and registers
 * each under its own class ID.
 */
#include "Tests/Runtime/Serialize/SerializeTestClasses.h"

#include "Runtime/Serialize/TransferFunctions.h"

SerializeTestAsset::SerializeTestAsset(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Samples(label) {}
SerializeTestAsset::~SerializeTestAsset() {}

// The call order is the stored order, base fields first; the byte-for-byte comparison with the
// Python writer depends on it.
template<class TransferFunction>
void SerializeTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Samples, "m_Samples");
    transfer.Transfer(m_Other, "m_Other");
    transfer.Transfer(m_Flag, "m_Flag", kAlignAfterField);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(SerializeTestAsset)
VORLA_IMPLEMENT_REGISTER_CLASS(SerializeTestAsset, 90100, "", kNoClassCallbacks)

ShortIDTestAsset::ShortIDTestAsset(MemLabelId label, ObjectCreationMode mode) : Super(label, mode) {}
ShortIDTestAsset::~ShortIDTestAsset() {}

// Adds no fields, so both classes share one layout.
template<class TransferFunction>
void ShortIDTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(ShortIDTestAsset)
VORLA_IMPLEMENT_REGISTER_CLASS(ShortIDTestAsset, 30100, "", kNoClassCallbacks)
