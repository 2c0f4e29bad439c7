#include "Scripts/Engine/BitStreamScripts.h"

namespace VorlaEngineScripts
{
bool BitStreamIsReading(BitStreamScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.BitStream::get_isReading()", reinterpret_cast<DravikObject*>(self));
}

bool BitStreamIsWriting(BitStreamScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.BitStream::get_isWriting()", reinterpret_cast<DravikObject*>(self));
}

void BitStreamSerialize(BitStreamScript* self, bool& value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.BitStream::Serializeb(System.Boolean&)", reinterpret_cast<DravikObject*>(self), &value);
}

void BitStreamSerialize(BitStreamScript* self, int32_t& value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.BitStream::Serializei(System.Int32&)", reinterpret_cast<DravikObject*>(self), &value);
}

void BitStreamSerialize(BitStreamScript* self, float& value, float maxDelta)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.BitStream::Serializef(System.Single&,System.Single)", reinterpret_cast<DravikObject*>(self),
                        &value, maxDelta);
}

void BitStreamSerialize(BitStreamScript* self, Vector3Script& value, float maxDelta)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.BitStream::Serializev(VorlaEngine.Vector3&,System.Single)",
                        reinterpret_cast<DravikObject*>(self), &value, maxDelta);
}

void BitStreamSerialize(BitStreamScript* self, QuaternionScript& value, float maxDelta)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.BitStream::Serializeq(VorlaEngine.Quaternion&,System.Single)",
                        reinterpret_cast<DravikObject*>(self), &value, maxDelta);
}

void BitStreamSerialize(BitStreamScript* self, NetworkViewIDScript& value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.BitStream::Serializen(VorlaEngine.NetworkViewID&)",
                        reinterpret_cast<DravikObject*>(self), &value);
}

namespace
{
void SerializeBool(BitStreamScript* self, bool& value) { BitStreamSerialize(self, value); }
void SerializeInt(BitStreamScript* self, int32_t& value) { BitStreamSerialize(self, value); }
void SerializeFloat(BitStreamScript* self, float& value, float maxDelta) { BitStreamSerialize(self, value, maxDelta); }
void SerializeVector3(BitStreamScript* self, Vector3Script& value, float maxDelta) { BitStreamSerialize(self, value, maxDelta); }
void SerializeQuaternion(BitStreamScript* self, QuaternionScript& value, float maxDelta) { BitStreamSerialize(self, value, maxDelta); }
void SerializeViewID(BitStreamScript* self, NetworkViewIDScript& value) { BitStreamSerialize(self, value); }

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;

const DravikFieldDefinition kBitStreamFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(BitStreamScript, m_Ptr), kDravikFieldPrivate},
};
const DravikMethodDefinition kBitStreamMethods[] = {
    {"get_isReading", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&BitStreamIsReading>},
    {"get_isWriting", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&BitStreamIsWriting>},
    {"Serialize", "System.Void", "System.Boolean&", kPublic, DravikInstanceThunkFor<&SerializeBool>},
    {"Serialize", "System.Void", "System.Int32&", kPublic, DravikInstanceThunkFor<&SerializeInt>},
    {"Serialize", "System.Void", "System.Single&,System.Single", kPublic, DravikInstanceThunkFor<&SerializeFloat>},
    {"Serialize", "System.Void", "VorlaEngine.Vector3&,System.Single", kPublic, DravikInstanceThunkFor<&SerializeVector3>},
    {"Serialize", "System.Void", "VorlaEngine.Quaternion&,System.Single", kPublic, DravikInstanceThunkFor<&SerializeQuaternion>},
    {"Serialize", "System.Void", "VorlaEngine.NetworkViewID&", kPublic, DravikInstanceThunkFor<&SerializeViewID>},
};
const DravikClassDefinition kBitStreamScriptClasses[] = {
    {"VorlaEngine", "BitStream", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(BitStreamScript), kBitStreamFields,
     kBitStreamMethods},
};
} // namespace

std::span<const DravikClassDefinition> GetBitStreamScriptClasses()
{
    return kBitStreamScriptClasses;
}
} // namespace VorlaEngineScripts
