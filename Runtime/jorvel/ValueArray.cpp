/*
 * Keeps animation values in one array per kind and blends, layers, offsets and copies them. Value
 * arrays, masks and weights made from one constant share slot numbers, so a single index finds a
 * value, its flag and its weight. A blend has a fixed order: ValueArrayBlendBegin clears the
 * output flags, ValueArrayBlendNode adds each weighted input, and ValueArrayBlendEnd fills missing
 * weight from defaults and normalizes rotations. ValueArrayAdd stacks layers, using the output
 * flags to tell the first from later ones. The transform functions apply the same operations to
 * the slots of one transform.
 */
#include "Runtime/jorvel/ValueArray.h"

#include "Runtime/jorvel/memory/Allocator.h"

#include <cstring>
#include <new>

using math::float4;

namespace jorvel
{
namespace
{
// Loops below run to the smallest count of the records they combine, so records of different sizes
// can meet without reading past the shorter.
uint32_t Min(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}
uint32_t Min(uint32_t a, uint32_t b, uint32_t c)
{
    return Min(Min(a, b), c);
}

// The alignment must be a power of two, or the mask clears the wrong bits. With alignment 16, 49
// becomes 64 and 48 stays 48.
size_t AlignUp(size_t offset, size_t alignment)
{
    return (offset + alignment - 1) & ~(alignment - 1);
}

// Here bools covers boolean and trigger entries, which are stored alike.
struct KindCounts
{
    uint32_t position = 0, quaternion = 0, scale = 0, floats = 0, ints = 0, bools = 0;
};

// Sizes come from the number of entries per kind; the entries' own m_Index is not looked at, so
// each index must lie below the count of its kind. An unknown type gets no storage. Two floats, a
// trigger and a position give floats 2, bools 1 and position 1.
KindCounts CountKinds(const ValueArrayConstant& constant)
{
    KindCounts n;
    const ValueConstant* entries = constant.m_ValueArray.Get();
    for (uint32_t i = 0; i < constant.m_Count; ++i)
    {
        switch (entries[i].m_Type)
        {
        case kFloatType: ++n.floats; break;
        case kInt32Type: ++n.ints; break;
        case kBoolType:
        case kTriggerType: ++n.bools; break;
        case kPositionType: ++n.position; break;
        case kQuaternionType: ++n.quaternion; break;
        case kScaleType: ++n.scale; break;
        default: break;
        }
    }
    return n;
}

// The rotation of a sum that gathered nothing is left undefined by the
// blend rules; the identity keeps later products finite.
float4 NormalizeOrIdentity(const float4& q)
{
    // The test is on the squared length, so a length up to about 1e-15 gives the identity. A NaN
    // fails the comparison and gives the identity too.
    return math::dot(q, q) > 1e-30f ? math::normalize(q) : math::quatIdentity();
}

// One value of each operation, shared by the array and transform forms.
template<class T> T Zero() { return T(0.0f); }
template<> float Zero<float>() { return 0.0f; }

template<class T>
void BlendNodeValue(const T& input, T& output, uint8_t& flag, float& weight, float w)
{
    if (!flag)
    {
        weight = 0.0f;
        output = Zero<T>();
        flag = 1;
    }
    weight += w;
    output += input * w;
}

// A quaternion and its negative are the same rotation, so each later input is flipped to the side
// of the sum before it is added; otherwise two equal rotations of opposite sign would cancel. The
// sum stays unnormalized until the end step.
inline void BlendNodeRotation(const float4& input, float4& output, uint8_t& flag, float& weight, float w)
{
    // The first contribution has no hemisphere to keep to.
    if (!flag)
    {
        weight = 0.0f;
        output = float4(0.0f, 0.0f, 0.0f, 0.0f);
        flag = 1;
        weight += w;
        output += input * w;
        return;
    }
    weight += w;
    output += math::quatAlign(output, input) * w;
}

// Integers are not averaged: the input with the greatest weight wins, and weight holds that
// maximum instead of a sum. Values 7 at 0.3, 9 at 0.5 and 4 at 0.5 give 9, because a tie keeps the
// earlier one.
void BlendNodeInt(int32_t input, int32_t& output, uint8_t& flag, float& weight, float w)
{
    if (!flag)
    {
        // Starting at -1 lets a first input of weight 0 still win.
        weight = -1.0f;
        output = 0;
        flag = 1;
    }
    if (w > weight)
    {
        output = input;
        weight = w;
    }
}

// Adds the default for the part of the weight that no input supplied: sum 3.5, weight 0.75 and
// default 4 give 4.5. A weight of 1 or more leaves the sum as it is; it is not scaled back.
template<class T>
void BlendEndValue(const T* defaults, float weight, T& output)
{
    if (defaults != nullptr && weight < 1.0f)
        output += *defaults * (1.0f - weight);
}

// The default is flipped to the side of the sum like any other input. Normalizing is done even
// without a default or missing weight, since a weighted sum of rotations rarely has length 1.
void BlendEndRotation(const float4* defaults, float weight, float4& output)
{
    if (defaults != nullptr && weight < 1.0f)
        output += math::quatAlign(output, *defaults) * (1.0f - weight);
    output = NormalizeOrIdentity(output);
}

// The base is what earlier layers left in the output, or the default if none has written yet. With
// base 2, layer 10 and w 0.25, an override layer gives 2 + 8 * 0.25 = 4 and an additive one 2.5 +
// 2 = 4.5. An override of weight 1 or more is copied exactly, free of rounding.
void AddVector(const float4& defaults, const float4& layer, float w, bool additive, float4& output, uint8_t& flag)
{
    const float4 base = flag ? output : defaults;
    if (additive)
        output = layer * w + base;
    else if (w < 1.0f)
        output = base + (layer - base) * w;
    else
        output = layer;
    flag = 1;
}

// Chooses its base as AddVector does. The override is written as two products instead of a step
// from the base, so its last bits can differ from the vector form.
void AddFloat(float defaults, float layer, float w, bool additive, float& output, uint8_t& flag)
{
    const float base = flag ? output : defaults;
    if (additive)
        output = layer * w + base;
    else if (w < 1.0f)
        output = layer * w + (1.0f - w) * base;
    else
        output = layer;
    flag = 1;
}

// An additive layer multiplies its weighted rotation onto the right of the base, the side that
// SubRotation assumes. An override moves in a straight line from the base towards the layer,
// flipped to the base's side, and normalizes the result.
void AddRotation(const float4& defaults, const float4& layer, float w, bool additive, float4& output, uint8_t& flag)
{
    const float4 base = flag ? output : defaults;
    if (additive)
        output = math::quatMul(base, math::quatWeight(layer, w));
    else if (w < 1.0f)
        output = math::normalize(base + (math::quatAlign(base, layer) - base) * w);
    else
        output = layer;
    flag = 1;
}

// An integer cannot lie between two values, so the layer takes over once its weight exceeds one
// half. At exactly 0.5 the earlier output, or the default, stays.
void AddInt(int32_t defaults, int32_t layer, float w, int32_t& output, uint8_t& flag)
{
    if (w > 0.5f)
    {
        output = layer;
        flag = 1;
    }
    else
    {
        output = flag ? output : defaults;
        flag = 0;
    }
}

// Gives the rotation d for which reference * d is value, given unit quaternions. The order of the
// factors matters: it has to match the right-hand multiplication in AddRotation.
float4 SubRotation(const float4& reference, const float4& value)
{
    return math::normalize(math::quatMul(math::quatConj(reference), value));
}

// The step from stop to start is weighted by t and applied on the right. If output equals stop and
// the whole step is applied, the product is start, which closes the loop.
float4 LoopRotation(const float4& start, const float4& stop, const float4& output, float t)
{
    const float4 d = math::quatWeight(math::quatMul(math::quatConj(stop), start), t);
    return math::normalize(math::quatMul(output, d));
}

template<class T>
void Fill(T* values, uint32_t count, const T& value)
{
    for (uint32_t i = 0; i < count; ++i)
        values[i] = value;
}

// Header and arrays share one block, so a value array is allocated and freed in one piece. One
// position, two floats and three booleans need 16 + 8 + 3 = 27 bytes after the header rounded up
// to 16.
ValueArray* NewValueArray(const KindCounts& n, memory::Allocator& allocator)
{
    size_t size = sizeof(ValueArray);
    // Vectors need 16-byte alignment, hence the rounding before them. The size_t casts make the
    // count sums 64-bit where size_t is, so large counts do not wrap at 32 bits.
    size = AlignUp(size, 16) + 16 * (size_t(n.position) + n.quaternion + n.scale);
    size = AlignUp(size, 4) + 4 * (size_t(n.floats) + n.ints) + n.bools;
    void* block = allocator.Allocate(size, 64);
    if (block == nullptr)
        return nullptr;
    // The results of the carving calls are not tested: the block was sized for exactly this
    // sequence. Changing the order or adding an array means changing the size sum above in step.
    memory::InPlaceAllocator carve(block, size);
    ValueArray* values = carve.Construct<ValueArray>();
    float4* positions = carve.Construct<float4>(n.position);
    float4* quaternions = carve.Construct<float4>(n.quaternion);
    float4* scales = carve.Construct<float4>(n.scale);
    float* floats = carve.Construct<float>(n.floats);
    int32_t* ints = carve.Construct<int32_t>(n.ints);
    uint8_t* bools = carve.Construct<uint8_t>(n.bools);
    // Each kind starts at its neutral value, so a slot that nobody writes still describes an
    // unmoved, unrotated transform of scale 1.
    Fill(positions, n.position, float4(0.0f, 0.0f, 0.0f, 0.0f));
    Fill(quaternions, n.quaternion, math::quatIdentity());
    Fill(scales, n.scale, float4(1.0f, 1.0f, 1.0f, 0.0f));
    Fill(floats, n.floats, 0.0f);
    Fill(ints, n.ints, int32_t(0));
    Fill(bools, n.bools, uint8_t(0));
    values->m_PositionCount = n.position;
    values->m_PositionValues.Set(positions);
    values->m_QuaternionCount = n.quaternion;
    values->m_QuaternionValues.Set(quaternions);
    values->m_ScaleCount = n.scale;
    values->m_ScaleValues.Set(scales);
    values->m_FloatCount = n.floats;
    values->m_FloatValues.Set(floats);
    values->m_IntCount = n.ints;
    values->m_IntValues.Set(ints);
    values->m_BoolCount = n.bools;
    values->m_BoolValues.Set(bools);
    return values;
}

// The header, then one zeroed block of count x Element per kind in the
// order positions, quaternions, scales, floats, integers.
template<class Record, class Element>
Record* NewPerKindRecord(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    // Booleans are left out of the total: they have neither a flag nor a weight, and masked
    // operations do not touch them.
    const KindCounts n = CountKinds(constant);
    const size_t total = size_t(n.position) + n.quaternion + n.scale + n.floats + n.ints;
    void* header = allocator.Allocate(sizeof(Record), alignof(Record));
    if (header == nullptr)
        return nullptr;
    Element* block = nullptr;
    // Without any value there is no block, and each array pointer below is set to null.
    if (total != 0)
    {
        block = static_cast<Element*>(allocator.Allocate(sizeof(Element) * total, 16));
        if (block == nullptr)
        {
            allocator.Deallocate(header);
            return nullptr;
        }
        // Zero bytes mean an unset flag in a mask and 0.0f in a weight record.
        std::memset(block, 0, sizeof(Element) * total);
    }
    Record* record = new (header) Record;
    Element* at = block;
    // Hands the next slice of the block to one kind. With no positions, two quaternions and one
    // float, the quaternions start at the block and the float at element 2. An empty kind gets
    // null instead of the current position, which DeletePerKindRecord could otherwise mistake for
    // the start of the block.
    auto take = [&at](uint32_t count, uint32_t& countField, OffsetPtr<Element>& field) {
        countField = count;
        field.Set(count != 0 ? at : nullptr);
        at += count;
    };
    take(n.position, record->m_PositionCount, record->m_PositionValues);
    take(n.quaternion, record->m_QuaternionCount, record->m_QuaternionValues);
    take(n.scale, record->m_ScaleCount, record->m_ScaleValues);
    take(n.floats, record->m_FloatCount, record->m_FloatValues);
    take(n.ints, record->m_IntCount, record->m_IntValues);
    return record;
}

// The first non-null array of a per-kind record is its block.
template<class Record>
void DeletePerKindRecord(Record* record, memory::Allocator& allocator)
{
    if (record == nullptr)
        return;
    // The kinds must be listed in the order in which NewPerKindRecord hands out slices. The loop
    // stops after one release, as the later pointers lie inside the same block and were not
    // allocated themselves.
    for (void* p : {static_cast<void*>(record->m_PositionValues.Get()), static_cast<void*>(record->m_QuaternionValues.Get()),
                    static_cast<void*>(record->m_ScaleValues.Get()), static_cast<void*>(record->m_FloatValues.Get()),
                    static_cast<void*>(record->m_IntValues.Get())})
        if (p != nullptr)
        {
            allocator.Deallocate(p);
            break;
        }
    // The record was made by placement new, so its destructor is called by hand before the memory
    // goes back.
    record->~Record();
    allocator.Deallocate(record);
}

// Applies fn(index) to each index below count.
template<class Fn>
void ForEach(uint32_t count, Fn fn)
{
    for (uint32_t i = 0; i < count; ++i)
        fn(i);
}

// Whether a transform part's index names a slot below count.
bool Has(int32_t index, uint32_t count)
{
    // The sign is tested before the cast, because -1 cast to unsigned would become the largest
    // index. A negative index thus means that the transform part is not bound.
    return index >= 0 && uint32_t(index) < count;
}
} // namespace

// Gives the entries id 0 and the slots 0 to count - 1 of the one type; the caller sets the ids.
// The pointer is overwritten without a release, so the constant must not hold entries yet. If the
// allocation fails, the constant is left valid but empty.
void SetupValueArrayConstant(ValueArrayConstant& constant, ValueType type, uint32_t count, memory::Allocator& allocator)
{
    ValueConstant* entries = count != 0 ? allocator.Construct<ValueConstant>(count) : nullptr;
    constant.m_Count = entries != nullptr ? count : 0;
    for (uint32_t i = 0; i < constant.m_Count; ++i)
        entries[i] = {0, type, i};
    constant.m_ValueArray.Set(entries);
}

// Null means that the record itself failed. A failure of the entries shows as m_Count 0 in a
// constant that is still returned and must be destroyed.
ValueArrayConstant* CreateValueArrayConstant(ValueType type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = allocator.Construct<ValueArrayConstant>();
    if (constant != nullptr)
        SetupValueArrayConstant(*constant, type, count, allocator);
    return constant;
}

// Copies the first count entries, or as many as the source has: asking for 5 of 3 gives 3. Slot
// numbers are taken over unchanged, so they keep pointing at the positions used by the source. A
// failed entry allocation gives an empty constant.
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    count = Min(count, source.m_Count);
    ValueArrayConstant* constant = allocator.Construct<ValueArrayConstant>();
    if (constant == nullptr)
        return nullptr;
    ValueConstant* entries = count != 0 ? allocator.Construct<ValueConstant>(count) : nullptr;
    constant->m_Count = entries != nullptr ? count : 0;
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        entries[i] = source.m_ValueArray.Get()[i];
    constant->m_ValueArray.Set(entries);
    return constant;
}

// The entries are a separate allocation and must go before the record that points at them.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    if (!constant->m_ValueArray.IsNull())
        allocator.Deallocate(constant->m_ValueArray.Get());
    constant->~ValueArrayConstant();
    allocator.Deallocate(constant);
}

// The result is the position among the entries, not the slot in a value array; that is the entry's
// m_Index. The search is linear and the first of several equal ids wins.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        if (entries[i].m_ID == id)
            return int32_t(i);
    return -1;
}

ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return NewValueArray(CountKinds(constant), allocator);
}

// The other kinds get count 0, so even the full form of an operation passes over them.
ValueArray* CreateFloatValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    KindCounts n;
    n.floats = CountKinds(constant).floats;
    return NewValueArray(n, allocator);
}

// One release is enough because the arrays lie in the same block as the header.
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    values->~ValueArray();
    allocator.Deallocate(values);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return NewPerKindRecord<ValueArrayMask, uint8_t>(constant, allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    DeletePerKindRecord(mask, allocator);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    return NewPerKindRecord<ValueArrayWeight, float>(constant, allocator);
}

// Weights are floats for integer values too, so one value can fill all kinds.
void SetValueWeight(ValueArrayWeight& weight, float value)
{
    Fill(weight.m_PositionValues.Get(), weight.m_PositionCount, value);
    Fill(weight.m_QuaternionValues.Get(), weight.m_QuaternionCount, value);
    Fill(weight.m_ScaleValues.Get(), weight.m_ScaleCount, value);
    Fill(weight.m_IntValues.Get(), weight.m_IntCount, value);
    Fill(weight.m_FloatValues.Get(), weight.m_FloatCount, value);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& allocator)
{
    DeletePerKindRecord(weight, allocator);
}

// ---- masks

namespace
{
// fn(source flags, destination flags, count) per kind of the form.
template<bool FloatOnly, class Fn>
void ForMaskKinds(const ValueArrayMask& source, ValueArrayMask& destination, Fn fn)
{
    // Callers that change a mask in place pass it as both source and destination, so each count is
    // then simply its own.
    if (!FloatOnly)
    {
        fn(source.m_PositionValues.Get(), destination.m_PositionValues.Get(), Min(source.m_PositionCount, destination.m_PositionCount));
        fn(source.m_QuaternionValues.Get(), destination.m_QuaternionValues.Get(),
           Min(source.m_QuaternionCount, destination.m_QuaternionCount));
        fn(source.m_ScaleValues.Get(), destination.m_ScaleValues.Get(), Min(source.m_ScaleCount, destination.m_ScaleCount));
        fn(source.m_IntValues.Get(), destination.m_IntValues.Get(), Min(source.m_IntCount, destination.m_IntCount));
    }
    fn(source.m_FloatValues.Get(), destination.m_FloatValues.Get(), Min(source.m_FloatCount, destination.m_FloatCount));
}
} // namespace

template<bool FloatOnly>
void SetValueMask(ValueArrayMask& mask, bool value)
{
    ForMaskKinds<FloatOnly>(mask, mask, [value](const uint8_t*, uint8_t* flags, uint32_t count) { Fill(flags, count, uint8_t(value)); });
}

// Flags beyond the shorter mask keep their old value in the destination.
template<bool FloatOnly>
void CopyValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForMaskKinds<FloatOnly>(source, destination, [](const uint8_t* from, uint8_t* to, uint32_t count) {
        ForEach(count, [&](uint32_t i) { to[i] = from[i]; });
    });
}

// Leaves a flag set where either mask had it, for example to gather what several inputs have
// written.
template<bool FloatOnly>
void OrValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForMaskKinds<FloatOnly>(source, destination, [](const uint8_t* from, uint8_t* to, uint32_t count) {
        ForEach(count, [&](uint32_t i) { to[i] = to[i] | from[i]; });
    });
}

// Destination flags past the end of the source stay as they were; they are not cleared.
void AndValueMask(const ValueArrayMask& source, ValueArrayMask& destination)
{
    ForMaskKinds<false>(source, destination, [](const uint8_t* from, uint8_t* to, uint32_t count) {
        ForEach(count, [&](uint32_t i) { to[i] = to[i] & from[i]; });
    });
}

// Flipping the lowest bit is an inversion as long as flags are 0 or 1, which is what SetValueMask
// writes. A flag of 2 would become 3 and still count as set.
void InvertValueMask(ValueArrayMask& mask)
{
    ForMaskKinds<false>(mask, mask, [](const uint8_t*, uint8_t* flags, uint32_t count) {
        ForEach(count, [&](uint32_t i) { flags[i] ^= 1; });
    });
}

// ---- copies

template<bool FloatOnly>
void ValueArrayCopy(const ValueArray& source, ValueArray& destination)
{
    // Plain values: one block move per kind (a copy onto itself included).
    auto copy = [](const auto* from, auto* to, uint32_t count) {
        // An empty kind may have a null array, and memmove must not be given null even for zero
        // bytes.
        if (count != 0)
            std::memmove(to, from, sizeof(*from) * count);
    };
    // The float-only form leaves the other kinds of the destination untouched. Booleans are part
    // of the unmasked copy alone, since masks hold no flags for them.
    if (!FloatOnly)
    {
        copy(source.m_PositionValues.Get(), destination.m_PositionValues.Get(), Min(source.m_PositionCount, destination.m_PositionCount));
        copy(source.m_QuaternionValues.Get(), destination.m_QuaternionValues.Get(),
             Min(source.m_QuaternionCount, destination.m_QuaternionCount));
        copy(source.m_ScaleValues.Get(), destination.m_ScaleValues.Get(), Min(source.m_ScaleCount, destination.m_ScaleCount));
        copy(source.m_IntValues.Get(), destination.m_IntValues.Get(), Min(source.m_IntCount, destination.m_IntCount));
        copy(source.m_BoolValues.Get(), destination.m_BoolValues.Get(), Min(source.m_BoolCount, destination.m_BoolCount));
    }
    copy(source.m_FloatValues.Get(), destination.m_FloatValues.Get(), Min(source.m_FloatCount, destination.m_FloatCount));
}

// Copies the flagged entries and keeps the rest of the destination. The mask's count takes part in
// the limit, so entries without a flag count as not selected.
template<bool FloatOnly>
void ValueArrayCopy(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    auto copy = [](const auto* from, auto* to, const uint8_t* flags, uint32_t count) {
        ForEach(count, [&](uint32_t i) {
            if (flags[i])
                to[i] = from[i];
        });
    };
    if (!FloatOnly)
    {
        copy(source.m_PositionValues.Get(), destination.m_PositionValues.Get(), mask.m_PositionValues.Get(),
             Min(source.m_PositionCount, destination.m_PositionCount, mask.m_PositionCount));
        copy(source.m_QuaternionValues.Get(), destination.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(),
             Min(source.m_QuaternionCount, destination.m_QuaternionCount, mask.m_QuaternionCount));
        copy(source.m_ScaleValues.Get(), destination.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
             Min(source.m_ScaleCount, destination.m_ScaleCount, mask.m_ScaleCount));
        copy(source.m_IntValues.Get(), destination.m_IntValues.Get(), mask.m_IntValues.Get(),
             Min(source.m_IntCount, destination.m_IntCount, mask.m_IntCount));
    }
    copy(source.m_FloatValues.Get(), destination.m_FloatValues.Get(), mask.m_FloatValues.Get(),
         Min(source.m_FloatCount, destination.m_FloatCount, mask.m_FloatCount));
}

namespace
{
// Copies the value of entry from (of source) into entry to (of destination)
// when both are of one kind and their slots exist.
void CopyEntry(const ValueConstant& from, const ValueArray& source, const ValueConstant& to, ValueArray& destination)
{
    // The types must be equal, not just stored alike: a trigger is not copied into a boolean
    // although both use the boolean array.
    if (from.m_Type != to.m_Type)
        return;
    auto copy = [&](const auto* values, uint32_t sourceCount, auto* out, uint32_t destinationCount) {
        // Source and destination slots may differ, so each is checked against its own array. An
        // entry whose slot is missing is skipped.
        if (from.m_Index < sourceCount && to.m_Index < destinationCount)
            out[to.m_Index] = values[from.m_Index];
    };
    switch (from.m_Type)
    {
    case kFloatType:
        copy(source.m_FloatValues.Get(), source.m_FloatCount, destination.m_FloatValues.Get(), destination.m_FloatCount);
        break;
    case kInt32Type:
        copy(source.m_IntValues.Get(), source.m_IntCount, destination.m_IntValues.Get(), destination.m_IntCount);
        break;
    case kBoolType:
    case kTriggerType:
        copy(source.m_BoolValues.Get(), source.m_BoolCount, destination.m_BoolValues.Get(), destination.m_BoolCount);
        break;
    case kPositionType:
        copy(source.m_PositionValues.Get(), source.m_PositionCount, destination.m_PositionValues.Get(), destination.m_PositionCount);
        break;
    case kQuaternionType:
        copy(source.m_QuaternionValues.Get(), source.m_QuaternionCount, destination.m_QuaternionValues.Get(),
             destination.m_QuaternionCount);
        break;
    case kScaleType:
        copy(source.m_ScaleValues.Get(), source.m_ScaleCount, destination.m_ScaleValues.Get(), destination.m_ScaleCount);
        break;
    default: break;
    }
}
} // namespace

// The map has one element per destination entry and names the source entry to read. With the map
// {2, -1}, destination entry 0 takes source entry 2, and entry 1 keeps its value. Positions in the
// map are entry numbers; CopyEntry turns them into slots.
void ValueArrayCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source, const ValueArrayConstant& destinationConstant,
                    ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j >= 0 && uint32_t(j) < sourceConstant.m_Count)
            CopyEntry(sourceConstant.m_ValueArray.Get()[j], source, destinationConstant.m_ValueArray.Get()[i], destination);
    }
}

// Runs along a map in the other direction: it has one element per source entry and names the
// destination entry to write. If two source entries name the same one, the later wins.
void ValueArrayReverseCopy(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j >= 0 && uint32_t(j) < destinationConstant.m_Count)
            CopyEntry(sourceConstant.m_ValueArray.Get()[i], source, destinationConstant.m_ValueArray.Get()[j], destination);
    }
}

// ---- blending

template<bool FloatOnly>
void ValueArrayBlendBegin(ValueArrayMask& mask)
{
    // Values and weights may hold anything at this point, as the first contribution to a slot
    // overwrites both. A slot that stays unflagged keeps its old content, so readers must check
    // the mask.
    SetValueMask<FloatOnly>(mask, false);
}

namespace
{
// Blocks of four entries go through one SIMD register per array when their
// flags agree: all four set in the input, and in the output either all set
// (a later input) or none (the first). Other blocks and the tail go entry by
// entry. Each lane does the operations of the single entry, in its order, so
// the results are the same to the bit.
bool AllFlagged(const uint8_t* flags)
{
    // Tests that none of the four bytes is zero, so any nonzero flag counts as set. Bytes 1, 1, 1,
    // 1 give 0 after the subtraction, and the result is true. If the lowest byte is 0, the
    // subtraction borrows, high bits survive the mask, and the result is false.
    uint32_t bits;
    std::memcpy(&bits, flags, 4);
    return ((bits - 0x01010101u) & ~bits & 0x80808080u) == 0;
}

bool NoneFlagged(const uint8_t* flags)
{
    uint32_t bits;
    std::memcpy(&bits, flags, 4);
    return bits == 0;
}

// Writes the value 1 into each of the four flags, the same that the single-entry step stores.
void SetFourFlags(uint8_t* flags)
{
    const uint32_t ones = 0x01010101u;
    std::memcpy(flags, &ones, 4);
}

// The copy goes through memcpy because a float array is only sure to be aligned to 4 bytes, while
// a vector load through a pointer would need 16.
math::float4_v Load4(const float* p)
{
    math::float4_v v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void Store4(float* p, const math::float4_v& v)
{
    std::memcpy(p, &v, sizeof(v));
}

// (dot(sum, q) < 0 ? -q : q) * w without a branch on the sign: the sign goes
// on the weight instead, which gives the same product.
float4 AlignedTimes(const float4& sum, const float4& q, float w)
{
    uint32_t bits;
    std::memcpy(&bits, &w, 4);
    // The comparison gives 0 or 1, which moved to bit 31 toggles the sign of the weight. A weight
    // of 0.5 and a dot of -0.2 make q * -0.5; a dot of 0 leaves the weight alone.
    bits ^= uint32_t(math::dot(sum, q) < 0.0f) << 31;
    float signedWeight;
    std::memcpy(&signedWeight, &bits, 4);
    return q * signedWeight;
}

// dot(a[k], b[k]) for four pairs at once, each summed as math::dot sums it:
// (x + y) + (z + w).
math::float4_v Dot4(const float4* a, const float4* b)
{
    const math::float4_v p0 = a[0].v * b[0].v, p1 = a[1].v * b[1].v, p2 = a[2].v * b[2].v, p3 = a[3].v * b[3].v;
    // After this step s01 holds x + y and z + w of pair 0, then the same of pair 1. The last line
    // adds the two halves of each pair, so lane k of the result belongs to pair k.
    const math::float4_v s01 = __builtin_shufflevector(p0, p1, 0, 2, 4, 6) + __builtin_shufflevector(p0, p1, 1, 3, 5, 7);
    const math::float4_v s23 = __builtin_shufflevector(p2, p3, 0, 2, 4, 6) + __builtin_shufflevector(p2, p3, 1, 3, 5, 7);
    return __builtin_shufflevector(s01, s23, 0, 2, 4, 6) + __builtin_shufflevector(s01, s23, 1, 3, 5, 7);
}

// w, negated in the lanes where dots is negative: the weights that keep four
// rotations on their sums' hemispheres.
math::float4_v AlignedWeights(const math::float4_v& dots, const math::float4_v& w)
{
    const math::int4_v sign = {int(0x80000000u), int(0x80000000u), int(0x80000000u), int(0x80000000u)};
    math::int4_v bits;
    std::memcpy(&bits, &w, sizeof(bits));
    // A true comparison sets all bits of its lane, and the mask reduces them to the sign bit. Dots
    // of 0.3, -0.1, 0 and -2 with weight 0.5 give 0.5, -0.5, 0.5 and -0.5.
    bits ^= (dots < 0.0f) & sign;
    math::float4_v result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

// The caller guarantees that count does not exceed the input arrays; the output flags and weights
// have to be at least as long.
void BlendNodeFloats(uint32_t count, const uint8_t* inFlags, const float* in, float* out, uint8_t* outFlags, float* weight, float w)
{
    const math::float4_v zero = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        if (AllFlagged(inFlags + i))
        {
            if (AllFlagged(outFlags + i))
            {
                Store4(weight + i, Load4(weight + i) + w);
                Store4(out + i, Load4(out + i) + Load4(in + i) * w);
                continue;
            }
            if (NoneFlagged(outFlags + i))
            {
                // Adding to zero looks idle but is needed for equal bits: the single-entry step
                // also adds to a zeroed sum, which turns a product of -0.0 into +0.0.
                Store4(weight + i, zero + w);
                Store4(out + i, zero + Load4(in + i) * w);
                SetFourFlags(outFlags + i);
                continue;
            }
        }
        // The flags of this block are mixed, so each entry decides by itself whether it is a first
        // or a later contribution.
        for (uint32_t k = i; k < i + 4; ++k)
            if (inFlags[k])
                BlendNodeValue(in[k], out[k], outFlags[k], weight[k], w);
    }
    // Up to three entries remain when count is not a multiple of 4.
    for (; i < count; ++i)
        if (inFlags[i])
            BlendNodeValue(in[i], out[i], outFlags[i], weight[i], w);
}

// Positions and scales (Rotation false), or rotations kept on the sum's
// hemisphere after the first contribution.
template<bool Rotation>
void BlendNodeVectors(uint32_t count, const uint8_t* inFlags, const float4* in, float4* out, uint8_t* outFlags, float* weight, float w)
{
    // Picks the single-entry step at compile time, so the mixed blocks and the tail below are
    // written once for both forms.
    auto node = [&](uint32_t k) {
        if constexpr (Rotation)
            BlendNodeRotation(in[k], out[k], outFlags[k], weight[k], w);
        else
            BlendNodeValue(in[k], out[k], outFlags[k], weight[k], w);
    };
    const math::float4_v zero = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        if (AllFlagged(inFlags + i))
        {
            if (AllFlagged(outFlags + i))
            {
                Store4(weight + i, Load4(weight + i) + w);
                if constexpr (Rotation)
                {
                    // The four signs are taken from the sums as they stood before this input. Each
                    // sum is compared with its own input alone, so working on four at once changes
                    // nothing.
                    const math::float4_v wk = AlignedWeights(Dot4(out + i, in + i), math::float4_v{w, w, w, w});
                    for (uint32_t k = 0; k < 4; ++k)
                        out[i + k] += in[i + k] * wk[k];
                }
                else
                {
                    for (uint32_t k = i; k < i + 4; ++k)
                        out[k] += in[k] * w;
                }
                continue;
            }
            // Rotations and vectors share this branch because a first contribution is added
            // without a flip in either case.
            if (NoneFlagged(outFlags + i))
            {
                Store4(weight + i, zero + w);
                for (uint32_t k = i; k < i + 4; ++k)
                    out[k] = float4(zero) + in[k] * w;
                SetFourFlags(outFlags + i);
                continue;
            }
        }
        for (uint32_t k = i; k < i + 4; ++k)
            if (inFlags[k])
                node(k);
    }
    for (; i < count; ++i)
        if (inFlags[i])
            node(i);
}

// An input without its flag does not compete for the slot, however great its weight.
void BlendNodeInts(uint32_t count, const uint8_t* inFlags, const int32_t* in, int32_t* out, uint8_t* outFlags, float* weight, float w)
{
    for (uint32_t i = 0; i < count; ++i)
        if (inFlags[i])
            BlendNodeInt(in[i], out[i], outFlags[i], weight[i], w);
}

// The fill from the defaults for entries below defCount whose weight is
// below 1; def null fills nothing.
void BlendEndFloats(uint32_t count, const uint8_t* flags, const float* def, uint32_t defCount, const float* weight, float* out)
{
    if (def == nullptr)
        return;
    // Slots past the end of the defaults keep the plain weighted sum.
    count = Min(count, defCount);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        if (AllFlagged(flags + i))
        {
            const math::float4_v wv = Load4(weight + i), o = Load4(out + i);
            const math::float4_v filled = o + Load4(def + i) * (1.0f - wv);
            // The filled value is computed in every lane and then dropped where the weight is 1 or
            // more; there 1 - weight could be negative and would subtract the default.
            Store4(out + i, wv < 1.0f ? filled : o);
            continue;
        }
        for (uint32_t k = i; k < i + 4; ++k)
            if (flags[k])
                BlendEndValue(def + k, weight[k], out[k]);
    }
    for (; i < count; ++i)
        if (flags[i])
            BlendEndValue(def + i, weight[i], out[i]);
}

void BlendEndVectors(uint32_t count, const uint8_t* flags, const float4* def, uint32_t defCount, const float* weight, float4* out)
{
    if (def == nullptr)
        return;
    count = Min(count, defCount);
    // A flag must be set as well: an unflagged slot has an undefined weight, and filling it would
    // add the default to stale content.
    for (uint32_t i = 0; i < count; ++i)
        if (flags[i] && weight[i] < 1.0f)
            out[i] += def[i] * (1.0f - weight[i]);
}

// rsqrt of fast.h in four lanes.
math::float4_v Rsqrt4(const math::float4_v& x)
{
    // Takes the reciprocal square root and refines it by two Newton steps. For x = 4 the start is
    // 0.5 and each step leaves it at 0.5 * (1.5 - 0.5) = 0.5. For x = 0 the result is NaN, so the
    // caller must discard that lane by its length. The steps may not be dropped while results have
    // to equal those of the single form.
    math::float4_v e = 1.0f / math::float4_v{std::sqrt(x[0]), std::sqrt(x[1]), std::sqrt(x[2]), std::sqrt(x[3])};
    e = e * (1.5f - 0.5f * x * e * e);
    return e * (1.5f - 0.5f * x * e * e);
}

void BlendEndRotations(uint32_t count, const uint8_t* flags, const float4* def, uint32_t defCount, const float* weight, float4* out)
{
    // Without defaults the limit is 0: nothing is filled, but the loops still run, because flagged
    // rotations must be normalized in any case.
    const uint32_t filled = def != nullptr ? Min(count, defCount) : 0;
    auto fill = [&](uint32_t k) {
        // One rotation's share from the default, turned to the side of its sum.
        if (k < filled && weight[k] < 1.0f)
            out[k] += AlignedTimes(out[k], def[k], 1.0f - weight[k]);
    };
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // In a mixed block, unflagged rotations are left alone; normalizing them would write to
        // slots that this blend does not own.
        if (!AllFlagged(flags + i))
        {
            for (uint32_t k = i; k < i + 4; ++k)
                if (flags[k])
                {
                    fill(k);
                    out[k] = NormalizeOrIdentity(out[k]);
                }
            continue;
        }
        // The four-wide fill reads four defaults, so the block must lie wholly below the limit.
        // With 8 rotations and 6 defaults, the first block goes this way, and the second fills
        // entries 4 and 5 singly.
        if (i + 4 <= filled)
        {
            const math::float4_v wv = Load4(weight + i);
            // Weights are formed for all four lanes, but a lane whose weight is already 1 or more
            // is passed over in the loop below.
            const math::float4_v fillWeights = AlignedWeights(Dot4(out + i, def + i), 1.0f - wv);
            for (uint32_t k = 0; k < 4; ++k)
                if (wv[k] < 1.0f)
                    out[i + k] += def[i + k] * fillWeights[k];
        }
        else
        {
            for (uint32_t k = i; k < i + 4; ++k)
                fill(k);
        }
        // NormalizeOrIdentity, four at once.
        const math::float4_v lengths = Dot4(out + i, out + i), scales = Rsqrt4(lengths);
        // The length decides before the scale is used, which hides the NaN that Rsqrt4 gives for a
        // zero sum.
        for (uint32_t k = 0; k < 4; ++k)
            out[i + k] = lengths[k] > 1e-30f ? float4(out[i + k] * scales[k]) : math::quatIdentity();
    }
    for (; i < count; ++i)
        if (flags[i])
        {
            fill(i);
            out[i] = NormalizeOrIdentity(out[i]);
        }
}
} // namespace

// Adds one input with weight w; call it once per input between the begin and end steps. The loops
// are limited by the output, the input and the input mask, not by the output mask or the weights,
// so those two must be at least as long as the output. Making all three from the same constant
// ensures this.
template<bool FloatOnly>
void ValueArrayBlendNode(const ValueArray& input, const ValueArrayMask& inputMask, ValueArray& output, ValueArrayMask& outputMask,
                         ValueArrayWeight& weights, float w)
{
    // The arrays are taken out of their records first: written values could
    // alias the records' offsets, which would be reloaded at every element.
    if (!FloatOnly)
    {
        BlendNodeVectors<false>(Min(output.m_PositionCount, input.m_PositionCount, inputMask.m_PositionCount), inputMask.m_PositionValues.Get(),
                                input.m_PositionValues.Get(), output.m_PositionValues.Get(), outputMask.m_PositionValues.Get(),
                                weights.m_PositionValues.Get(), w);
        BlendNodeVectors<true>(Min(output.m_QuaternionCount, input.m_QuaternionCount, inputMask.m_QuaternionCount),
                               inputMask.m_QuaternionValues.Get(), input.m_QuaternionValues.Get(), output.m_QuaternionValues.Get(),
                               outputMask.m_QuaternionValues.Get(), weights.m_QuaternionValues.Get(), w);
        BlendNodeVectors<false>(Min(output.m_ScaleCount, input.m_ScaleCount, inputMask.m_ScaleCount), inputMask.m_ScaleValues.Get(),
                                input.m_ScaleValues.Get(), output.m_ScaleValues.Get(), outputMask.m_ScaleValues.Get(), weights.m_ScaleValues.Get(), w);
        BlendNodeInts(Min(output.m_IntCount, input.m_IntCount, inputMask.m_IntCount), inputMask.m_IntValues.Get(), input.m_IntValues.Get(),
                      output.m_IntValues.Get(), outputMask.m_IntValues.Get(), weights.m_IntValues.Get(), w);
    }
    BlendNodeFloats(Min(output.m_FloatCount, input.m_FloatCount, inputMask.m_FloatCount), inputMask.m_FloatValues.Get(), input.m_FloatValues.Get(),
                    output.m_FloatValues.Get(), outputMask.m_FloatValues.Get(), weights.m_FloatValues.Get(), w);
}

// Finishes a blend in place and must run once: a second pass would add the missing share of the
// defaults again. Integers have no end step, as their winner was chosen during the node steps.
template<bool FloatOnly>
void ValueArrayBlendEnd(const ValueArray* defaults, const ValueArrayMask& outputMask, const ValueArrayWeight& weights, ValueArray& output)
{
    // Arrays taken out of their records first, as in the node step; entries
    // beyond the defaults' count have no default.
    if (!FloatOnly)
    {
        BlendEndVectors(Min(output.m_PositionCount, outputMask.m_PositionCount), outputMask.m_PositionValues.Get(),
                        defaults ? defaults->m_PositionValues.Get() : nullptr, defaults ? defaults->m_PositionCount : 0,
                        weights.m_PositionValues.Get(), output.m_PositionValues.Get());
        // Called even without defaults, since rotations need normalizing either way; the count 0
        // then stops the fill.
        BlendEndRotations(Min(output.m_QuaternionCount, outputMask.m_QuaternionCount), outputMask.m_QuaternionValues.Get(),
                          defaults ? defaults->m_QuaternionValues.Get() : nullptr, defaults ? defaults->m_QuaternionCount : 0,
                          weights.m_QuaternionValues.Get(), output.m_QuaternionValues.Get());
        BlendEndVectors(Min(output.m_ScaleCount, outputMask.m_ScaleCount), outputMask.m_ScaleValues.Get(),
                        defaults ? defaults->m_ScaleValues.Get() : nullptr, defaults ? defaults->m_ScaleCount : 0, weights.m_ScaleValues.Get(),
                        output.m_ScaleValues.Get());
    }
    // A float sum without defaults is already final.
    if (defaults == nullptr)
        return;
    BlendEndFloats(Min(output.m_FloatCount, outputMask.m_FloatCount), outputMask.m_FloatValues.Get(), defaults->m_FloatValues.Get(),
                   defaults->m_FloatCount, weights.m_FloatValues.Get(), output.m_FloatValues.Get());
}

// ---- layering, relative values, loop correction

template<bool FloatOnly>
void ValueArrayAdd(const ValueArray& defaults, const ValueArray& layer, const ValueArrayMask& layerMask, float w, bool additive,
                   ValueArray& output, ValueArrayMask& outputMask)
{
    // Calls fn for flagged indexes alone, so slots that the layer did not write keep their output
    // and flag.
    auto each = [](uint32_t count, const uint8_t* flags, auto fn) {
        ForEach(count, [&](uint32_t i) {
            if (flags[i])
                fn(i);
        });
    };
    if (!FloatOnly)
    {
        // The defaults' count takes part in the limit because the base may be read from them. The
        // output mask is not checked and must cover the same slots.
        each(Min(Min(layer.m_PositionCount, layerMask.m_PositionCount), Min(output.m_PositionCount, defaults.m_PositionCount)),
             layerMask.m_PositionValues.Get(), [&](uint32_t i) {
                 AddVector(defaults.m_PositionValues.Get()[i], layer.m_PositionValues.Get()[i], w, additive,
                           output.m_PositionValues.Get()[i], outputMask.m_PositionValues.Get()[i]);
             });
        each(Min(Min(layer.m_QuaternionCount, layerMask.m_QuaternionCount), Min(output.m_QuaternionCount, defaults.m_QuaternionCount)),
             layerMask.m_QuaternionValues.Get(), [&](uint32_t i) {
                 AddRotation(defaults.m_QuaternionValues.Get()[i], layer.m_QuaternionValues.Get()[i], w, additive,
                             output.m_QuaternionValues.Get()[i], outputMask.m_QuaternionValues.Get()[i]);
             });
        each(Min(Min(layer.m_ScaleCount, layerMask.m_ScaleCount), Min(output.m_ScaleCount, defaults.m_ScaleCount)),
             layerMask.m_ScaleValues.Get(), [&](uint32_t i) {
                 AddVector(defaults.m_ScaleValues.Get()[i], layer.m_ScaleValues.Get()[i], w, additive, output.m_ScaleValues.Get()[i],
                           outputMask.m_ScaleValues.Get()[i]);
             });
        // The additive switch is not passed on: integers are replaced or kept in both modes.
        each(Min(Min(layer.m_IntCount, layerMask.m_IntCount), Min(output.m_IntCount, defaults.m_IntCount)), layerMask.m_IntValues.Get(),
             [&](uint32_t i) {
                 AddInt(defaults.m_IntValues.Get()[i], layer.m_IntValues.Get()[i], w, output.m_IntValues.Get()[i],
                        outputMask.m_IntValues.Get()[i]);
             });
    }
    // Floats are handled in both forms, last in the full one.
    each(Min(Min(layer.m_FloatCount, layerMask.m_FloatCount), Min(output.m_FloatCount, defaults.m_FloatCount)),
         layerMask.m_FloatValues.Get(), [&](uint32_t i) {
             AddFloat(defaults.m_FloatValues.Get()[i], layer.m_FloatValues.Get()[i], w, additive, output.m_FloatValues.Get()[i],
                      outputMask.m_FloatValues.Get()[i]);
         });
}

// Turns flagged values into differences from a reference, in place: 5 against a reference of 2
// becomes 3. This is the form that an additive layer expects. Integers and booleans are not
// changed.
template<bool FloatOnly>
void ValueArraySub(const ValueArray& reference, const ValueArrayMask& mask, ValueArray& values)
{
    auto sub = [&](const auto* ref, auto* out, const uint8_t* flags, uint32_t count) {
        ForEach(count, [&](uint32_t i) {
            if (flags[i])
                out[i] -= ref[i];
        });
    };
    if (!FloatOnly)
    {
        sub(reference.m_PositionValues.Get(), values.m_PositionValues.Get(), mask.m_PositionValues.Get(),
            Min(values.m_PositionCount, reference.m_PositionCount, mask.m_PositionCount));
        sub(reference.m_ScaleValues.Get(), values.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
            Min(values.m_ScaleCount, reference.m_ScaleCount, mask.m_ScaleCount));
        // Rotations cannot be subtracted component by component, so they take their own loop with
        // the inverse product.
        const float4* ref = reference.m_QuaternionValues.Get();
        float4* q = values.m_QuaternionValues.Get();
        const uint8_t* flags = mask.m_QuaternionValues.Get();
        ForEach(Min(values.m_QuaternionCount, reference.m_QuaternionCount, mask.m_QuaternionCount), [&](uint32_t i) {
            if (flags[i])
                q[i] = SubRotation(ref[i], q[i]);
        });
    }
    sub(reference.m_FloatValues.Get(), values.m_FloatValues.Get(), mask.m_FloatValues.Get(),
        Min(values.m_FloatCount, reference.m_FloatCount, mask.m_FloatCount));
}

template<bool FloatOnly>
void ValueArrayLoop(const ValueArray& start, const ValueArray& stop, const ValueArrayMask& mask, ValueArray& output, float t)
{
    auto loop = [&](const auto* from, const auto* to, auto* out, const uint8_t* flags, uint32_t count) {
        ForEach(count, [&](uint32_t i) {
            if (flags[i])
                out[i] += (from[i] - to[i]) * t;
        });
    };
    if (!FloatOnly)
    {
        loop(start.m_PositionValues.Get(), stop.m_PositionValues.Get(), output.m_PositionValues.Get(), mask.m_PositionValues.Get(),
             Min(Min(output.m_PositionCount, mask.m_PositionCount), Min(start.m_PositionCount, stop.m_PositionCount)));
        loop(start.m_ScaleValues.Get(), stop.m_ScaleValues.Get(), output.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
             Min(Min(output.m_ScaleCount, mask.m_ScaleCount), Min(start.m_ScaleCount, stop.m_ScaleCount)));
        const float4* from = start.m_QuaternionValues.Get();
        const float4* to = stop.m_QuaternionValues.Get();
        float4* q = output.m_QuaternionValues.Get();
        const uint8_t* flags = mask.m_QuaternionValues.Get();
        ForEach(Min(Min(output.m_QuaternionCount, mask.m_QuaternionCount), Min(start.m_QuaternionCount, stop.m_QuaternionCount)),
                [&](uint32_t i) {
                    // The start and stop rotations are combined into one step first, as a
                    // difference of quaternions would not be a rotation.
                    if (flags[i])
                        q[i] = LoopRotation(from[i], to[i], q[i], t);
                });
    }
    loop(start.m_FloatValues.Get(), stop.m_FloatValues.Get(), output.m_FloatValues.Get(), mask.m_FloatValues.Get(),
         Min(Min(output.m_FloatCount, mask.m_FloatCount), Min(start.m_FloatCount, stop.m_FloatCount)));
}

// The template bodies live in this source file, so code elsewhere can link only against the forms
// listed here. A new template function needs its two lines as well.
template void SetValueMask<false>(ValueArrayMask&, bool);
template void SetValueMask<true>(ValueArrayMask&, bool);
template void CopyValueMask<false>(const ValueArrayMask&, ValueArrayMask&);
template void CopyValueMask<true>(const ValueArrayMask&, ValueArrayMask&);
template void OrValueMask<false>(const ValueArrayMask&, ValueArrayMask&);
template void OrValueMask<true>(const ValueArrayMask&, ValueArrayMask&);
template void ValueArrayCopy<false>(const ValueArray&, ValueArray&);
template void ValueArrayCopy<true>(const ValueArray&, ValueArray&);
template void ValueArrayCopy<false>(const ValueArray&, ValueArray&, const ValueArrayMask&);
template void ValueArrayCopy<true>(const ValueArray&, ValueArray&, const ValueArrayMask&);
template void ValueArrayBlendBegin<false>(ValueArrayMask&);
template void ValueArrayBlendBegin<true>(ValueArrayMask&);
template void ValueArrayBlendNode<false>(const ValueArray&, const ValueArrayMask&, ValueArray&, ValueArrayMask&, ValueArrayWeight&, float);
template void ValueArrayBlendNode<true>(const ValueArray&, const ValueArrayMask&, ValueArray&, ValueArrayMask&, ValueArrayWeight&, float);
template void ValueArrayBlendEnd<false>(const ValueArray*, const ValueArrayMask&, const ValueArrayWeight&, ValueArray&);
template void ValueArrayBlendEnd<true>(const ValueArray*, const ValueArrayMask&, const ValueArrayWeight&, ValueArray&);
template void ValueArrayAdd<false>(const ValueArray&, const ValueArray&, const ValueArrayMask&, float, bool, ValueArray&, ValueArrayMask&);
template void ValueArrayAdd<true>(const ValueArray&, const ValueArray&, const ValueArrayMask&, float, bool, ValueArray&, ValueArrayMask&);
template void ValueArraySub<false>(const ValueArray&, const ValueArrayMask&, ValueArray&);
template void ValueArraySub<true>(const ValueArray&, const ValueArrayMask&, ValueArray&);
template void ValueArrayLoop<false>(const ValueArray&, const ValueArray&, const ValueArrayMask&, ValueArray&, float);
template void ValueArrayLoop<true>(const ValueArray&, const ValueArray&, const ValueArrayMask&, ValueArray&, float);

// ---- the transform family

void TransformValueArrayCopy(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& source,
                             ValueArray& destination)
{
    // Each part is tested by itself, so a transform that binds a rotation but no position or scale
    // passes -1 for those, and just the rotation is copied. The limit is the smaller of the two
    // arrays.
    if (Has(positionIndex, Min(source.m_PositionCount, destination.m_PositionCount)))
        destination.m_PositionValues.Get()[positionIndex] = source.m_PositionValues.Get()[positionIndex];
    if (Has(rotationIndex, Min(source.m_QuaternionCount, destination.m_QuaternionCount)))
        destination.m_QuaternionValues.Get()[rotationIndex] = source.m_QuaternionValues.Get()[rotationIndex];
    if (Has(scaleIndex, Min(source.m_ScaleCount, destination.m_ScaleCount)))
        destination.m_ScaleValues.Get()[scaleIndex] = source.m_ScaleValues.Get()[scaleIndex];
}

// The bool is stored as 0 or 1, the form that InvertValueMask relies on.
void SetTransformValueMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask, bool value)
{
    if (Has(positionIndex, mask.m_PositionCount))
        mask.m_PositionValues.Get()[positionIndex] = value;
    if (Has(rotationIndex, mask.m_QuaternionCount))
        mask.m_QuaternionValues.Get()[rotationIndex] = value;
    if (Has(scaleIndex, mask.m_ScaleCount))
        mask.m_ScaleValues.Get()[scaleIndex] = value;
}

void CopyTransformValueMask(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArrayMask& source,
                            ValueArrayMask& destination)
{
    // Copies clear flags as well as set ones, so the destination's parts end up equal to the
    // source's.
    if (Has(positionIndex, Min(source.m_PositionCount, destination.m_PositionCount)))
        destination.m_PositionValues.Get()[positionIndex] = source.m_PositionValues.Get()[positionIndex];
    if (Has(rotationIndex, Min(source.m_QuaternionCount, destination.m_QuaternionCount)))
        destination.m_QuaternionValues.Get()[rotationIndex] = source.m_QuaternionValues.Get()[rotationIndex];
    if (Has(scaleIndex, Min(source.m_ScaleCount, destination.m_ScaleCount)))
        destination.m_ScaleValues.Get()[scaleIndex] = source.m_ScaleValues.Get()[scaleIndex];
}

// As in the array form, cleared flags are enough; the first contribution resets value and weight.
void TransformValueArrayBlendBegin(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, ValueArrayMask& mask)
{
    SetTransformValueMask(positionIndex, rotationIndex, scaleIndex, mask, false);
}

void TransformValueArrayBlendNode(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& input,
                                  const ValueArrayMask& inputMask, ValueArray& output, ValueArrayMask& outputMask,
                                  ValueArrayWeight& weights, float w)
{
    // The short names stand for the three slots, any of which may be -1.
    const int32_t p = positionIndex, r = rotationIndex, s = scaleIndex;
    // The range test comes first, and the flag is read only if it holds. The output mask and the
    // weights are again not checked and must be as long as the output.
    if (Has(p, Min(input.m_PositionCount, output.m_PositionCount, inputMask.m_PositionCount)) && inputMask.m_PositionValues.Get()[p])
        BlendNodeValue(input.m_PositionValues.Get()[p], output.m_PositionValues.Get()[p], outputMask.m_PositionValues.Get()[p],
                       weights.m_PositionValues.Get()[p], w);
    if (Has(r, Min(input.m_QuaternionCount, output.m_QuaternionCount, inputMask.m_QuaternionCount)) &&
        inputMask.m_QuaternionValues.Get()[r])
        BlendNodeRotation(input.m_QuaternionValues.Get()[r], output.m_QuaternionValues.Get()[r], outputMask.m_QuaternionValues.Get()[r],
                          weights.m_QuaternionValues.Get()[r], w);
    if (Has(s, Min(input.m_ScaleCount, output.m_ScaleCount, inputMask.m_ScaleCount)) && inputMask.m_ScaleValues.Get()[s])
        BlendNodeValue(input.m_ScaleValues.Get()[s], output.m_ScaleValues.Get()[s], outputMask.m_ScaleValues.Get()[s],
                       weights.m_ScaleValues.Get()[s], w);
}

// Ends the blend for the parts of one transform that received an input; the others keep their
// content. Like the array form, it must run once per blend.
void TransformValueArrayBlendEnd(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray* defaults,
                                 const ValueArrayMask& outputMask, const ValueArrayWeight& weights, ValueArray& output)
{
    const int32_t p = positionIndex, r = rotationIndex, s = scaleIndex;
    if (Has(p, Min(output.m_PositionCount, outputMask.m_PositionCount)) && outputMask.m_PositionValues.Get()[p])
        BlendEndValue(defaults && Has(p, defaults->m_PositionCount) ? defaults->m_PositionValues.Get() + p : nullptr,
                      weights.m_PositionValues.Get()[p], output.m_PositionValues.Get()[p]);
    // A default that is missing, or lies past the end of its array, is passed as null. The
    // rotation then gets no fill but is still normalized.
    if (Has(r, Min(output.m_QuaternionCount, outputMask.m_QuaternionCount)) && outputMask.m_QuaternionValues.Get()[r])
        BlendEndRotation(defaults && Has(r, defaults->m_QuaternionCount) ? defaults->m_QuaternionValues.Get() + r : nullptr,
                         weights.m_QuaternionValues.Get()[r], output.m_QuaternionValues.Get()[r]);
    if (Has(s, Min(output.m_ScaleCount, outputMask.m_ScaleCount)) && outputMask.m_ScaleValues.Get()[s])
        BlendEndValue(defaults && Has(s, defaults->m_ScaleCount) ? defaults->m_ScaleValues.Get() + s : nullptr,
                      weights.m_ScaleValues.Get()[s], output.m_ScaleValues.Get()[s]);
}

// Adds one layer to one transform. The output flags must be clear before the first layer, because
// a set flag makes the old output the base instead of the default.
void TransformValueArrayAdd(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults,
                            const ValueArray& layer, const ValueArrayMask& layerMask, float w, bool additive, ValueArray& output,
                            ValueArrayMask& outputMask)
{
    const int32_t p = positionIndex, r = rotationIndex, s = scaleIndex;
    if (Has(p, Min(Min(layer.m_PositionCount, layerMask.m_PositionCount), Min(output.m_PositionCount, defaults.m_PositionCount))) &&
        layerMask.m_PositionValues.Get()[p])
        AddVector(defaults.m_PositionValues.Get()[p], layer.m_PositionValues.Get()[p], w, additive, output.m_PositionValues.Get()[p],
                  outputMask.m_PositionValues.Get()[p]);
    if (Has(r, Min(Min(layer.m_QuaternionCount, layerMask.m_QuaternionCount), Min(output.m_QuaternionCount, defaults.m_QuaternionCount))) &&
        layerMask.m_QuaternionValues.Get()[r])
        AddRotation(defaults.m_QuaternionValues.Get()[r], layer.m_QuaternionValues.Get()[r], w, additive,
                    output.m_QuaternionValues.Get()[r], outputMask.m_QuaternionValues.Get()[r]);
    if (Has(s, Min(Min(layer.m_ScaleCount, layerMask.m_ScaleCount), Min(output.m_ScaleCount, defaults.m_ScaleCount))) &&
        layerMask.m_ScaleValues.Get()[s])
        AddVector(defaults.m_ScaleValues.Get()[s], layer.m_ScaleValues.Get()[s], w, additive, output.m_ScaleValues.Get()[s],
                  outputMask.m_ScaleValues.Get()[s]);
}

void TransformValueArraySub(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const math::trsX& reference,
                            ValueArray& values)
{
    // The reference is a single transform instead of a value array, and there is no mask: each
    // part with a valid slot is changed, so the caller must know that the values were written.
    if (Has(positionIndex, values.m_PositionCount))
        values.m_PositionValues.Get()[positionIndex] -= reference.t;
    if (Has(rotationIndex, values.m_QuaternionCount))
        values.m_QuaternionValues.Get()[rotationIndex] = SubRotation(reference.q, values.m_QuaternionValues.Get()[rotationIndex]);
    if (Has(scaleIndex, values.m_ScaleCount))
        values.m_ScaleValues.Get()[scaleIndex] -= reference.s;
}

// Start and stop come as whole transforms, again without a mask. Each part with a valid slot is
// corrected, with t as the share of the gap to apply.
void TransformValueArrayLoop(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const math::trsX& start,
                             const math::trsX& stop, ValueArray& output, float t)
{
    if (Has(positionIndex, output.m_PositionCount))
        output.m_PositionValues.Get()[positionIndex] += (start.t - stop.t) * t;
    if (Has(rotationIndex, output.m_QuaternionCount))
        output.m_QuaternionValues.Get()[rotationIndex] = LoopRotation(start.q, stop.q, output.m_QuaternionValues.Get()[rotationIndex], t);
    if (Has(scaleIndex, output.m_ScaleCount))
        output.m_ScaleValues.Get()[scaleIndex] += (start.s - stop.s) * t;
}
} // namespace jorvel
