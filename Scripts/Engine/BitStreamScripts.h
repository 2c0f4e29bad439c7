#pragma once
// Script side of VorlaEngine.BitStream: the stream a script's
// "OnSerializeNetworkView" writes its state to or reads it from. The engine
// binds it to its packer for the length of that call only; used outside it,
// every operation raises a null-reference exception.

#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/NetworkingScripts.h"

namespace VorlaEngineScripts
{
struct BitStreamScript
{
    DravikObject header;
    void* m_Ptr;   // the engine's packer while bound, else null
    static constexpr const char* kScriptClassName = "VorlaEngine.BitStream";
};
static_assert(offsetof(BitStreamScript, m_Ptr) == 16);

bool BitStreamIsReading(BitStreamScript* self);
bool BitStreamIsWriting(BitStreamScript* self);
void BitStreamSerialize(BitStreamScript* self, bool& value);
void BitStreamSerialize(BitStreamScript* self, int32_t& value);
void BitStreamSerialize(BitStreamScript* self, float& value, float maxDelta);
void BitStreamSerialize(BitStreamScript* self, Vector3Script& value, float maxDelta);
void BitStreamSerialize(BitStreamScript* self, QuaternionScript& value, float maxDelta);
void BitStreamSerialize(BitStreamScript* self, NetworkViewIDScript& value);

std::span<const DravikClassDefinition> GetBitStreamScriptClasses();
} // namespace VorlaEngineScripts
