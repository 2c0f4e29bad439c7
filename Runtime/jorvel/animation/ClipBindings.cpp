/*
 * Turns a clip's flat list of curves into typed values: positions, rotations, scales, ints and
 * floats. For each value number, ClipBindings gives the first of its consecutive curves; a
 * negative entry means the clip does not animate it. ValuesFromClip and TransformValuesFromClip
 * read a ClipOutput, which EvaluateClip must have filled before, and fall back to defaults.
 * DeltasFromClip and TransformDeltasFromClip read the start, stop and reference values stored in
 * the ClipMuscleConstant instead, need no sampling, and leave a value alone when it has no curves.
 */
#include "Runtime/jorvel/animation/ClipBindings.h"

#include "Runtime/Math/Simd/RotationOrderLUT.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"

#include <cstring>

using math::float4;

namespace jorvel
{
namespace animation
{
namespace
{
// Euler curves are in degrees while eulerToQuat is given radians: 90 becomes about 1.571.
constexpr float kDegToRad = math::kPi / 180.0f;

// The curve list of a value, or null when its first curve is -1 or its
// width of curves does not lie inside the output.
const float* Curves(const ClipOutput& output, const int16_t* indices, uint32_t indexCount, uint32_t value, uint32_t width)
{
    if (indices == nullptr || value >= indexCount)
        return nullptr;
    const int32_t first = indices[value];
    // The whole width must fit, so a value is read completely or not at all: with first 7 and
    // width 3 the output needs at least 10 curves. An int16_t index plus a width of at most 4
    // cannot wrap.
    if (first < 0 || uint32_t(first) + width > output.m_Count)
        return nullptr;
    return output.m_Values.Get() + first;
}

// No restriction lets everything through. With one, a value beyond the restriction's count is
// refused, just like a value whose flag is 0.
bool Allowed(const ValueArrayMask* restriction, const uint8_t* flags, uint32_t count, uint32_t i)
{
    return restriction == nullptr || (i < count && flags[i]);
}

// Serves scales as well as positions, as both are three curves with w set to 0. The flag tells
// later readers of the mask where the value came from: 1 for the clip, defaultFlag for the
// default. Value and flag are both written on either path, so nothing from an earlier evaluation
// survives.
void PositionFromClip(const float4& defaults, const ClipOutput& output, const int16_t* indices, uint32_t indexCount, uint32_t i,
                      float4& value, uint8_t& flag, bool defaultFlag)
{
    if (const float* c = Curves(output, indices, indexCount, i, 3))
    {
        value = float4(c[0], c[1], c[2], 0.0f);
        flag = 1;
    }
    else
    {
        value = defaults;
        flag = defaultFlag;
    }
}

// Looks for four quaternion curves first, then for three Euler curves, then takes the default.
// Both curve lists and the rotation orders run parallel and share m_QuaternionCount as their
// length.
void RotationFromClip(const float4& defaults, const ClipOutput& output, const ClipBindings& bindings, uint32_t i, float4& value,
                      uint8_t& flag, bool defaultFlag)
{
    if (const float* c = Curves(output, bindings.m_QuaternionIndex.Get(), bindings.m_QuaternionCount, i, 4))
    {
        const float4 q(c[0], c[1], c[2], c[3]);
        // Separately sampled components need not form a unit quaternion. A squared length of 1e-30
        // or less, or NaN, fails the test and gives the identity, since dividing by such a length
        // would yield no usable rotation.
        value = math::dot(q, q) > 1e-30f ? math::normalize(q) : math::quatIdentity();
        flag = 1;
        return;
    }
    const uint8_t* orders = bindings.m_EulerRotationOrder.Get();
    const float* c = Curves(output, bindings.m_EulerIndex.Get(), bindings.m_QuaternionCount, i, 3);
    // The stored byte is checked before it is cast to the enum; an order outside the range sends
    // the value to its default. Curves has already shown that i lies inside the parallel arrays.
    if (c != nullptr && orders != nullptr && orders[i] < math::kRotationOrderCount)
    {
        value = math::eulerToQuat(float4(c[0], c[1], c[2], 0.0f) * kDegToRad, math::RotationOrder(orders[i]));
        flag = 1;
        return;
    }
    value = defaults;
    flag = defaultFlag;
}

// Truncates toward zero; out-of-range samples saturate and NaN gives 0,
// where the plain conversion would be undefined.
int32_t ToInt(float sample)
{
    // The comparison is negated so that NaN, which fails every ordered comparison, enters this
    // branch too; sample != sample then tells it from a value that is too low.
    if (!(sample > -2147483648.0f))
        return sample != sample ? 0 : INT32_MIN;
    // The bound is 2147483648 because INT32_MAX has no exact float. The largest float that passes
    // is 2147483520, which still fits an int32_t.
    if (!(sample < 2147483648.0f))
        return INT32_MAX;
    return int32_t(sample);
}

// An int value has one curve, used in one of two ways: the sample is the integer itself, or, where
// m_IntReference is nonzero, it is an entry number in the reference table, whose entries lie
// referenceStride bytes apart.
void IntFromClip(int32_t defaults, const ClipOutput& output, const ClipBindings& bindings, uint32_t referenceStride, uint32_t i,
                 int32_t& value, uint8_t& flag, bool defaultFlag)
{
    const float* c = Curves(output, bindings.m_IntIndex.Get(), bindings.m_IntCount, i, 1);
    if (c == nullptr)
    {
        value = defaults;
        flag = defaultFlag;
        return;
    }
    const int16_t* reference = bindings.m_IntReference.Get();
    if (reference == nullptr || reference[i] == 0)
    {
        value = ToInt(*c);
        flag = 1;
        return;
    }
    // A sample or stride that points past the table gives the default. The
    // unsigned conversion truncates, so samples just below 0 name entry 0.
    const float sample = *c;
    // A sample of 2.9 with a stride of 8 names entry 2 at offset 16, so the table needs at least
    // 20 bytes for the 4 that are read. The product is taken in 64 bits and cannot wrap. NaN and
    // samples out of range get UINT64_MAX, which the size test below turns into the default.
    const uint64_t offset = sample > -1.0f && sample < 4294967296.0f ? uint64_t(uint32_t(sample)) * referenceStride : UINT64_MAX;
    // The order of these tests matters: the subtraction is unsigned and is only meaningful once
    // offset is known not to exceed the table size.
    if (bindings.m_ReferenceTable.IsNull() || offset > bindings.m_ReferenceTableSize || bindings.m_ReferenceTableSize - offset < 4)
    {
        value = defaults;
        flag = defaultFlag;
        return;
    }
    // Copied bytewise because the stride, and so the offset, need not be a multiple of 4.
    std::memcpy(&value, bindings.m_ReferenceTable.Get() + offset, sizeof(value));
    flag = 1;
}
// The start, stop and reference of width curves from the value's first
// curve; false when it has none or they lie past the stored values.
struct Deltas
{
    float start[4], stop[4], reference[4];
};

// Fills the first width entries of each array in d. When it returns false d is left uninitialized,
// so callers must test the result before they read it.
bool DeltaCurves(const ClipMuscleConstant& constant, const int16_t* indices, uint32_t indexCount, uint32_t value, uint32_t width,
                 Deltas& d)
{
    if (indices == nullptr || value >= indexCount || constant.m_StartStopValues.IsNull())
        return false;
    const int32_t first = indices[value];
    if (first < 0 || uint32_t(first) + width > constant.m_ValueArrayDeltaCount)
        return false;
    const ValueDelta* deltas = constant.m_StartStopValues.Get() + first;
    // The reference pose is optional and may be shorter than the deltas. If it does not cover the
    // whole width, the start values serve as reference for all components, never a mix of the two.
    const bool hasReference = !constant.m_ValueArrayReferencePose.IsNull() && uint32_t(first) + width <= constant.m_ValueArrayReferencePoseCount;
    for (uint32_t k = 0; k < width; ++k)
    {
        d.start[k] = deltas[k].m_Start;
        d.stop[k] = deltas[k].m_Stop;
        d.reference[k] = hasReference ? constant.m_ValueArrayReferencePose.Get()[first + k] : d.start[k];
    }
    return true;
}

// Used for positions and scales. On false the three outputs keep what the caller had in them.
bool VectorDeltas(const ClipMuscleConstant& constant, const int16_t* indices, uint32_t indexCount, uint32_t i, float4& start, float4& stop,
                  float4& reference)
{
    Deltas d;
    if (!DeltaCurves(constant, indices, indexCount, i, 3, d))
        return false;
    start = float4(d.start[0], d.start[1], d.start[2], 0.0f);
    stop = float4(d.stop[0], d.stop[1], d.stop[2], 0.0f);
    reference = float4(d.reference[0], d.reference[1], d.reference[2], 0.0f);
    return true;
}

// Follows the same preference as RotationFromClip, quaternion curves before Euler curves, so that
// deltas and sampled values of a rotation come from the same kind of curve. Without either it
// returns false and leaves the outputs untouched.
bool RotationDeltas(const ClipMuscleConstant& constant, const ClipBindings& bindings, uint32_t i, float4& start, float4& stop,
                    float4& reference)
{
    Deltas d;
    if (DeltaCurves(constant, bindings.m_QuaternionIndex.Get(), bindings.m_QuaternionCount, i, 4, d))
    {
        start = float4(d.start[0], d.start[1], d.start[2], d.start[3]);
        stop = float4(d.stop[0], d.stop[1], d.stop[2], d.stop[3]);
        reference = float4(d.reference[0], d.reference[1], d.reference[2], d.reference[3]);
        return true;
    }
    const uint8_t* orders = bindings.m_EulerRotationOrder.Get();
    if (orders == nullptr || i >= bindings.m_QuaternionCount || orders[i] >= math::kRotationOrderCount ||
        !DeltaCurves(constant, bindings.m_EulerIndex.Get(), bindings.m_QuaternionCount, i, 3, d))
        return false;
    // All three Euler triples use the value's one rotation order; converting them with different
    // orders would make the resulting quaternions incomparable.
    const math::RotationOrder order = math::RotationOrder(orders[i]);
    start = math::eulerToQuat(float4(d.start[0], d.start[1], d.start[2], 0.0f) * kDegToRad, order);
    stop = math::eulerToQuat(float4(d.stop[0], d.stop[1], d.stop[2], 0.0f) * kDegToRad, order);
    reference = math::eulerToQuat(float4(d.reference[0], d.reference[1], d.reference[2], 0.0f) * kDegToRad, order);
    return true;
}
} // namespace

// Here the mask is an input: it selects the values to fetch and is not changed. A value that is
// masked out or has no delta curves keeps what start, stop and reference held before, so the
// caller decides what stands there. Ints are not handled. With FloatOnly only the float loop at
// the end runs.
template<bool FloatOnly>
void DeltasFromClip(const ClipMuscleConstant& constant, const ClipBindings& bindings, const ValueArrayMask& mask, ValueArray& start,
                    ValueArray& stop, ValueArray& reference)
{
    // The smallest of the four counts bounds each loop, so arrays of different lengths are read
    // and written only where all of them have an entry.
    auto count = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const uint32_t ab = a < b ? a : b, cd = c < d ? c : d;
        return ab < cd ? ab : cd;
    };
    if (!FloatOnly)
    {
        const uint32_t positions = count(mask.m_PositionCount, start.m_PositionCount, stop.m_PositionCount, reference.m_PositionCount);
        for (uint32_t i = 0; i < positions; ++i)
            if (mask.m_PositionValues.Get()[i])
                VectorDeltas(constant, bindings.m_PositionIndex.Get(), bindings.m_PositionCount, i, start.m_PositionValues.Get()[i],
                             stop.m_PositionValues.Get()[i], reference.m_PositionValues.Get()[i]);
        const uint32_t rotations =
            count(mask.m_QuaternionCount, start.m_QuaternionCount, stop.m_QuaternionCount, reference.m_QuaternionCount);
        for (uint32_t i = 0; i < rotations; ++i)
            if (mask.m_QuaternionValues.Get()[i])
                RotationDeltas(constant, bindings, i, start.m_QuaternionValues.Get()[i], stop.m_QuaternionValues.Get()[i],
                               reference.m_QuaternionValues.Get()[i]);
        const uint32_t scales = count(mask.m_ScaleCount, start.m_ScaleCount, stop.m_ScaleCount, reference.m_ScaleCount);
        for (uint32_t i = 0; i < scales; ++i)
            if (mask.m_ScaleValues.Get()[i])
                VectorDeltas(constant, bindings.m_ScaleIndex.Get(), bindings.m_ScaleCount, i, start.m_ScaleValues.Get()[i],
                             stop.m_ScaleValues.Get()[i], reference.m_ScaleValues.Get()[i]);
    }
    const uint32_t floats = count(mask.m_FloatCount, start.m_FloatCount, stop.m_FloatCount, reference.m_FloatCount);
    for (uint32_t i = 0; i < floats; ++i)
    {
        Deltas d;
        if (mask.m_FloatValues.Get()[i] && DeltaCurves(constant, bindings.m_FloatIndex.Get(), bindings.m_FloatCount, i, 1, d))
        {
            start.m_FloatValues.Get()[i] = d.start[0];
            stop.m_FloatValues.Get()[i] = d.stop[0];
            reference.m_FloatValues.Get()[i] = d.reference[0];
        }
    }
}

// The template's body is in this source file, so both variants are instantiated here for other
// sources to link against.
template void DeltasFromClip<false>(const ClipMuscleConstant&, const ClipBindings&, const ValueArrayMask&, ValueArray&, ValueArray&,
                                    ValueArray&);
template void DeltasFromClip<true>(const ClipMuscleConstant&, const ClipBindings&, const ValueArrayMask&, ValueArray&, ValueArray&,
                                   ValueArray&);

// The single-transform counterpart of DeltasFromClip, writing into three trsX instead of value
// arrays. The indices are value numbers, not curve numbers. A part with a negative index, an index
// past the mask or a mask flag of 0 is skipped, and its fields keep their earlier contents.
void TransformDeltasFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ClipMuscleConstant& constant,
                             const ClipBindings& bindings, const ValueArrayMask& mask, math::trsX& start, math::trsX& stop,
                             math::trsX& reference)
{
    if (positionIndex >= 0 && uint32_t(positionIndex) < mask.m_PositionCount && mask.m_PositionValues.Get()[positionIndex])
        VectorDeltas(constant, bindings.m_PositionIndex.Get(), bindings.m_PositionCount, uint32_t(positionIndex), start.t, stop.t,
                     reference.t);
    if (rotationIndex >= 0 && uint32_t(rotationIndex) < mask.m_QuaternionCount && mask.m_QuaternionValues.Get()[rotationIndex])
        RotationDeltas(constant, bindings, uint32_t(rotationIndex), start.q, stop.q, reference.q);
    if (scaleIndex >= 0 && uint32_t(scaleIndex) < mask.m_ScaleCount && mask.m_ScaleValues.Get()[scaleIndex])
        VectorDeltas(constant, bindings.m_ScaleIndex.Get(), bindings.m_ScaleCount, uint32_t(scaleIndex), start.s, stop.s, reference.s);
}

// Unlike in DeltasFromClip, the mask is an output here: for each value written it receives 1 if
// the clip supplied it and defaultFlag if the default did. For example, with defaultFlag false a
// float without a curve gets its default and a mask entry of 0. The optional filter is the
// separate restrictionMask. With FloatOnly only the float loop runs.
template<bool FloatOnly>
void ValuesFromClip(const ValueArray& defaults, const ClipOutput& output, const ClipBindings& bindings, uint32_t referenceStride,
                    ValueArray& values, ValueArrayMask& mask, bool defaultFlag, const ValueArrayMask* restrictionMask)
{
    const ValueArrayMask* r = restrictionMask;
    auto count = [](uint32_t a, uint32_t b, uint32_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); };
    if (!FloatOnly)
    {
        const uint32_t positions = count(values.m_PositionCount, defaults.m_PositionCount, mask.m_PositionCount);
        // A position refused by the restriction is skipped altogether: it does not get its
        // default, and its value and mask entry stay as they were. Rotations, scales and floats
        // are treated the same way.
        for (uint32_t i = 0; i < positions; ++i)
            if (Allowed(r, r ? r->m_PositionValues.Get() : nullptr, r ? r->m_PositionCount : 0, i))
                PositionFromClip(defaults.m_PositionValues.Get()[i], output, bindings.m_PositionIndex.Get(), bindings.m_PositionCount, i,
                                 values.m_PositionValues.Get()[i], mask.m_PositionValues.Get()[i], defaultFlag);
        const uint32_t rotations = count(values.m_QuaternionCount, defaults.m_QuaternionCount, mask.m_QuaternionCount);
        for (uint32_t i = 0; i < rotations; ++i)
            if (Allowed(r, r ? r->m_QuaternionValues.Get() : nullptr, r ? r->m_QuaternionCount : 0, i))
                RotationFromClip(defaults.m_QuaternionValues.Get()[i], output, bindings, i, values.m_QuaternionValues.Get()[i],
                                 mask.m_QuaternionValues.Get()[i], defaultFlag);
        const uint32_t scales = count(values.m_ScaleCount, defaults.m_ScaleCount, mask.m_ScaleCount);
        for (uint32_t i = 0; i < scales; ++i)
            if (Allowed(r, r ? r->m_ScaleValues.Get() : nullptr, r ? r->m_ScaleCount : 0, i))
                PositionFromClip(defaults.m_ScaleValues.Get()[i], output, bindings.m_ScaleIndex.Get(), bindings.m_ScaleCount, i,
                                 values.m_ScaleValues.Get()[i], mask.m_ScaleValues.Get()[i], defaultFlag);
        // Ints are the one kind that needs referenceStride, for values looked up in the reference
        // table.
        const uint32_t ints = count(values.m_IntCount, defaults.m_IntCount, mask.m_IntCount);
        for (uint32_t i = 0; i < ints; ++i)
            IntFromClip(defaults.m_IntValues.Get()[i], output, bindings, referenceStride, i, values.m_IntValues.Get()[i],
                        mask.m_IntValues.Get()[i], defaultFlag);
    }
    const uint32_t floats = count(values.m_FloatCount, defaults.m_FloatCount, mask.m_FloatCount);
    for (uint32_t i = 0; i < floats; ++i)
    {
        if (!Allowed(r, r ? r->m_FloatValues.Get() : nullptr, r ? r->m_FloatCount : 0, i))
            continue;
        // A float takes its sample as it is, without the conversion or range checks of rotations
        // and ints.
        if (const float* c = Curves(output, bindings.m_FloatIndex.Get(), bindings.m_FloatCount, i, 1))
        {
            values.m_FloatValues.Get()[i] = *c;
            mask.m_FloatValues.Get()[i] = 1;
        }
        else
        {
            values.m_FloatValues.Get()[i] = defaults.m_FloatValues.Get()[i];
            mask.m_FloatValues.Get()[i] = defaultFlag;
        }
    }
}

template void ValuesFromClip<false>(const ValueArray&, const ClipOutput&, const ClipBindings&, uint32_t, ValueArray&, ValueArrayMask&,
                                    bool, const ValueArrayMask*);
template void ValuesFromClip<true>(const ValueArray&, const ClipOutput&, const ClipBindings&, uint32_t, ValueArray&, ValueArrayMask&,
                                   bool, const ValueArrayMask*);

// Does for one transform's position, rotation and scale what ValuesFromClip does for whole arrays,
// through the same helpers, so defaults and mask flags come out alike. It takes no restriction
// mask and touches neither ints nor floats.
void TransformValuesFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults,
                             const ClipOutput& output, const ClipBindings& bindings, ValueArray& values, ValueArrayMask& mask,
                             bool defaultFlag)
{
    // The index is used directly on values, defaults and mask, so it must lie inside all three.
    // The length of the binding list is not tested here, because Curves checks it and a value past
    // it gets the default.
    auto has = [](int32_t index, uint32_t a, uint32_t b, uint32_t c) {
        return index >= 0 && uint32_t(index) < a && uint32_t(index) < b && uint32_t(index) < c;
    };
    if (has(positionIndex, values.m_PositionCount, defaults.m_PositionCount, mask.m_PositionCount))
        PositionFromClip(defaults.m_PositionValues.Get()[positionIndex], output, bindings.m_PositionIndex.Get(), bindings.m_PositionCount,
                         uint32_t(positionIndex), values.m_PositionValues.Get()[positionIndex], mask.m_PositionValues.Get()[positionIndex],
                         defaultFlag);
    if (has(rotationIndex, values.m_QuaternionCount, defaults.m_QuaternionCount, mask.m_QuaternionCount))
        RotationFromClip(defaults.m_QuaternionValues.Get()[rotationIndex], output, bindings, uint32_t(rotationIndex),
                         values.m_QuaternionValues.Get()[rotationIndex], mask.m_QuaternionValues.Get()[rotationIndex], defaultFlag);
    if (has(scaleIndex, values.m_ScaleCount, defaults.m_ScaleCount, mask.m_ScaleCount))
        PositionFromClip(defaults.m_ScaleValues.Get()[scaleIndex], output, bindings.m_ScaleIndex.Get(), bindings.m_ScaleCount,
                         uint32_t(scaleIndex), values.m_ScaleValues.Get()[scaleIndex], mask.m_ScaleValues.Get()[scaleIndex], defaultFlag);
}
} // namespace animation
} // namespace jorvel
