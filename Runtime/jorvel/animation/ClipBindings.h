#pragma once
// How a clip's output feeds a bound value array: per value the first of the
// clip curves that animate it (-1: the clip does not animate it).

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/jorvel/ValueArray.h"

#include <cstdint>

namespace jorvel
{
namespace animation
{
struct ClipOutput;
struct ClipMuscleConstant;

// Positions and scales take three consecutive curves, quaternions four and
// Euler rotations three (degrees, turned by the value's rotation order);
// each list has one entry per value of its kind. An integer whose reference
// flag is set reads a word of the reference table instead of its sample.
struct ClipBindings
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<int16_t> m_PositionIndex;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<int16_t> m_QuaternionIndex;
    OffsetPtr<int16_t> m_EulerIndex;
    OffsetPtr<uint8_t> m_EulerRotationOrder;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<int16_t> m_ScaleIndex;
    uint32_t m_FloatCount = 0;
    OffsetPtr<int16_t> m_FloatIndex;
    uint32_t m_IntCount = 0;
    OffsetPtr<int16_t> m_IntIndex;
    OffsetPtr<int16_t> m_IntReference;
    // In bytes.
    uint32_t m_ReferenceTableSize = 0;
    OffsetPtr<uint8_t> m_ReferenceTable;
};

// Writes every value the bindings name from the clip output (mask flag 1)
// and the others from defaults (mask flag defaultFlag). With a restriction
// mask, values whose flag there is clear are skipped, except integers.
// Booleans are not touched. A curve index whose curves lie outside the
// output counts as no curve, and so does a reference integer that points
// past the reference table.
template<bool FloatOnly>
void ValuesFromClip(const ValueArray& defaults, const ClipOutput& output, const ClipBindings& bindings, uint32_t referenceStride,
                    ValueArray& values, ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* restrictionMask);

// The same for one transform's three values (-1 skips a part).
void TransformValuesFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults,
                             const ClipOutput& output, const ClipBindings& bindings, ValueArray& values, ValueArrayMask& mask,
                             bool defaultFlag);
// The start, stop and reference values of every flagged value that has
// curves, from the clip's start and stop values and its reference pose (the
// start values when it has none); the rest are left as they are.
// Quaternions are not normalised.
template<bool FloatOnly>
void DeltasFromClip(const ClipMuscleConstant& constant, const ClipBindings& bindings, const ValueArrayMask& mask, ValueArray& start,
                    ValueArray& stop, ValueArray& reference);
void TransformDeltasFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ClipMuscleConstant& constant,
                             const ClipBindings& bindings, const ValueArrayMask& mask, math::trsX& start, math::trsX& stop,
                             math::trsX& reference);
} // namespace animation
} // namespace jorvel
