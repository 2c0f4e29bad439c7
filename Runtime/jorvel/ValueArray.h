#pragma once
// Typed value arrays: every animated quantity and controller parameter of the
// animation core. A constant says which values exist, a value array holds one
// set of them, a mask says which a step has written and a weight array what
// blend weight each has gathered. The records are relocatable blocks.
//
// Operations templated on FloatOnly come in two forms: false works on every
// kind the operation supports, true on the float values alone (the
// root-motion passes, whose transforms go through the transform family).
// None keeps state; callers give each thread its own outputs, masks and
// weights. Every loop stays within the smallest of the counts involved.

#include "Runtime/Math/Simd/trsX.h"
#include "Runtime/Serialize/OffsetPtr.h"

#include <cstdint>

namespace jorvel
{
namespace memory { class Allocator; }

enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    // A boolean that the state machine resets.
    kTriggerType = 9,
};

struct ValueConstant
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
    // The value's slot within the typed array of its kind.
    uint32_t m_Index = 0;
};

struct ValueArrayConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<ValueConstant> m_ValueArray;
};

struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<math::float4> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<math::float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<math::float4> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<uint8_t> m_BoolValues;

    // For the blob writer and its size pass.
    template<class TransferFunction> void Transfer(TransferFunction& transfer);
};

// No flags for booleans.
struct ValueArrayMask
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<uint8_t> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<uint8_t> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<uint8_t> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<uint8_t> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<uint8_t> m_IntValues;
};

// Integers come before floats here, unlike the mask.
struct ValueArrayWeight
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float> m_ScaleValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
};

// Construction returns null when the allocator gives nothing; Destroy ignores null.
void SetupValueArrayConstant(ValueArrayConstant& constant, ValueType type, uint32_t count, memory::Allocator& allocator);
ValueArrayConstant* CreateValueArrayConstant(ValueType type, uint32_t count, memory::Allocator& allocator);
// The first count entries of source (at most as many as it has).
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

// The first entry with that id, or -1 (also for a null constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// One block: the header and every typed array, filled with the defaults
// (positions 0, rotations identity, scales (1, 1, 1, 0), the rest 0).
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
// Only the constant's floats, all 0.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, memory::Allocator& allocator);
void SetValueWeight(ValueArrayWeight& weight, float value);
void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& allocator);

template<bool FloatOnly> void SetValueMask(ValueArrayMask& mask, bool value);
template<bool FloatOnly> void CopyValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
template<bool FloatOnly> void OrValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
void AndValueMask(const ValueArrayMask& source, ValueArrayMask& destination);
void InvertValueMask(ValueArrayMask& mask);

// The common prefix of each kind.
template<bool FloatOnly> void ValueArrayCopy(const ValueArray& source, ValueArray& destination);
// Where the mask is set; booleans are not copied.
template<bool FloatOnly> void ValueArrayCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// map[i] names the source entry feeding destination entry i (-1 none); only
// entries of one kind are copied.
void ValueArrayCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                    ValueArray& destination, const int32_t* map);
// map[i] names the destination entry fed by source entry i (-1 none).
void ValueArrayReverseCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);

// Begin, one node per weighted input, end. Weights are summed, not divided
// by: weights summing past 1 scale the result. Rotations are normalised at
// the end; one that gathered nothing becomes the identity.
template<bool FloatOnly> void ValueArrayBlendBegin(ValueArrayMask& mask);
template<bool FloatOnly>
void ValueArrayBlendNode(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& output, ValueArrayMask& outputMask,
                         ValueArrayWeight& weights, float w);
// defaults may be null: then weights below 1 are not filled up.
template<bool FloatOnly>
void ValueArrayBlendEnd(const ValueArray* defaults, const ValueArrayMask& outputMask, const ValueArrayWeight& weights, ValueArray& output);

// Layers the flagged layer values onto output (over defaults where output
// has no value yet).
template<bool FloatOnly>
void ValueArrayAdd(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, float w, bool additive,
                   ValueArray& output, ValueArrayMask& outputMask);
// Makes the flagged values relative to reference.
template<bool FloatOnly> void ValueArraySub(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values);
// Loop-pose correction at t (the normalised time in the cycle).
template<bool FloatOnly>
void ValueArrayLoop(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float t);

// The three values of one transform, by their slots in the position,
// rotation and scale arrays; -1 skips that part. Copy, Sub and Loop ignore masks.
void TransformValueArrayCopy(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& source,
                             ValueArray& destination);
void SetTransformValueMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask, bool value);
void CopyTransformValueMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArrayMask& source,
                            ValueArrayMask& destination);
void TransformValueArrayBlendBegin(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask);
void TransformValueArrayBlendNode(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& input,
                                  const ValueArrayMask& inputMask, ValueArray& output, ValueArrayMask& outputMask,
                                  ValueArrayWeight& weights, float w);
void TransformValueArrayBlendEnd(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray* defaults,
                                 const ValueArrayMask& outputMask, const ValueArrayWeight& weights, ValueArray& output);
void TransformValueArrayAdd(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults,
                            const ValueArray& layer, const ValueArrayMask& layerMask, float w, bool additive, ValueArray& output,
                            ValueArrayMask& outputMask);
void TransformValueArraySub(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const math::trsX& reference,
                            ValueArray& values);
void TransformValueArrayLoop(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const math::trsX& start,
                             const math::trsX& stop, ValueArray& output, float t);
} // namespace jorvel
