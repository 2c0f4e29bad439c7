/*
 * Serves the script side of the math value types, property names and RectOffset. The math
 * functions are stateless: they read their inputs and return a number or write through a result
 * pointer. RectOffset differs in that its wrapper owns a native record, kept in the first field
 * after the object header. Init creates that record, the accessors reach it through GetRef, and
 * Cleanup frees it, while an atomic counter follows how many exist.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Scripting.h"

#include <atomic>
#include <bit>
#include <cstring>

namespace
{
// Atomic because Init and Cleanup can run on different threads. Relaxed order is enough, since the
// number guards no other data.
std::atomic<int> gRectOffsetRecords{0};

// Flips the sign bits: the inverse of a unit quaternion.
void Quaternion_CUSTOM_INTERNAL_CALL_Inverse(const Quaternionf* rotation, Quaternionf* result)
{
    // The w part is left alone and nothing is divided by the length, so (0.5, 0.5, 0.5, 0.5) gives
    // (-0.5, -0.5, -0.5, 0.5).
    auto flip = [](float f) { return std::bit_cast<float>(std::bit_cast<uint32_t>(f) ^ 0x80000000u); };
    *result = Quaternionf(flip(rotation->x), flip(rotation->y), flip(rotation->z), rotation->w);
}

void Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler, math::kOrderZXY);
}

void Matrix4x4_CUSTOM_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale, Matrix4x4f* result)
{
    // Built in a local matrix first, so the inputs have been fully read before the result is
    // written.
    Matrix4x4f trs;
    trs.SetTRS(*position, *rotation, *scale);
    std::memcpy(result->GetPtr(), trs.GetPtr(), sizeof(float) * 16);
}

// Rounds up to a power of two by filling every bit below the highest set one and adding 1. For 5,
// n starts as 4 (binary 100), becomes 7 and gives 8. Subtracting 1 first keeps exact powers: 8
// starts as 7 and returns 8. Zero wraps to all ones, and adding 1 brings it back to 0. The
// unsigned type makes both wraps well defined.
int32_t Mathf_CUSTOM_NextPowerOfTwo(int32_t value)
{
    uint32_t n = (uint32_t)value - 1u;
    n |= n >> 16;
    n |= n >> 8;
    n |= n >> 4;
    n |= n >> 2;
    n |= n >> 1;
    return (int32_t)(n + 1u);
}

void PropertyNameUtils_CUSTOM_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* result)
{
    *result = PropertyNameFromString(name);
}

// Returns the slot itself by reference, so Init can store the pointer through it. The object must
// not be null.
RectOffset*& RecordField(ScriptingObjectPtr self)
{
    return *reinterpret_cast<RectOffset**>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize);
}

// The raise has to leave the function, because the line after it dereferences the record.
RectOffset& GetRef(ScriptingObjectPtr self)
{
    if (self == nullptr || RecordField(self) == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *RecordField(self);
}

// Stores the new pointer without looking at the old one, so the wrapper must not hold a record
// yet.
void RectOffset_CUSTOM_Init(ScriptingObjectPtr self)
{
    RecordField(self) = VORLA_NEW(RectOffset, kMemDefault)();
    gRectOffsetRecords.fetch_add(1, std::memory_order_relaxed);
}

// Runs on the finalizer thread.
void RectOffset_CUSTOM_Cleanup(ScriptingObjectPtr self)
{
    // A wrapper whose Init never ran has no record, so there is nothing to free or to count down.
    if (self == nullptr || RecordField(self) == nullptr)
        return;
    VORLA_DELETE(RecordField(self), kMemDefault);
    gRectOffsetRecords.fetch_sub(1, std::memory_order_relaxed);
}

int32_t RectOffset_Get_Custom_PropLeft(ScriptingObjectPtr self) { return GetRef(self).left; }
void RectOffset_Set_Custom_PropLeft(ScriptingObjectPtr self, int32_t value) { GetRef(self).left = value; }
int32_t RectOffset_Get_Custom_PropRight(ScriptingObjectPtr self) { return GetRef(self).right; }
void RectOffset_Set_Custom_PropRight(ScriptingObjectPtr self, int32_t value) { GetRef(self).right = value; }
int32_t RectOffset_Get_Custom_PropTop(ScriptingObjectPtr self) { return GetRef(self).top; }
void RectOffset_Set_Custom_PropTop(ScriptingObjectPtr self, int32_t value) { GetRef(self).top = value; }
int32_t RectOffset_Get_Custom_PropBottom(ScriptingObjectPtr self) { return GetRef(self).bottom; }
void RectOffset_Set_Custom_PropBottom(ScriptingObjectPtr self, int32_t value) { GetRef(self).bottom = value; }
// Computed by the record on request, which is why horizontal and vertical have getters but no
// setters.
int32_t RectOffset_Get_Custom_PropHorizontal(ScriptingObjectPtr self) { return GetRef(self).GetHorizontal(); }
int32_t RectOffset_Get_Custom_PropVertical(ScriptingObjectPtr self) { return GetRef(self).GetVertical(); }

const InternalCallEntry kValueTypeCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Quaternion::INTERNAL_CALL_Inverse", Quaternion_CUSTOM_INTERNAL_CALL_Inverse),
    VORLA_ICALL_ENTRY("VorlaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", Quaternion_CUSTOM_INTERNAL_CALL_Internal_FromEulerRad),
    VORLA_ICALL_ENTRY("VorlaEngine.Matrix4x4::INTERNAL_CALL_TRS", Matrix4x4_CUSTOM_INTERNAL_CALL_TRS),
    VORLA_ICALL_ENTRY("VorlaEngine.Mathf::NextPowerOfTwo", Mathf_CUSTOM_NextPowerOfTwo),
    VORLA_ICALL_ENTRY("VorlaEngine.PropertyNameUtils::PropertyNameFromString_Injected", PropertyNameUtils_CUSTOM_PropertyNameFromString_Injected),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::Init", RectOffset_CUSTOM_Init),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::Cleanup", RectOffset_CUSTOM_Cleanup),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::get_left", RectOffset_Get_Custom_PropLeft),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::set_left", RectOffset_Set_Custom_PropLeft),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::get_right", RectOffset_Get_Custom_PropRight),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::set_right", RectOffset_Set_Custom_PropRight),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::get_top", RectOffset_Get_Custom_PropTop),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::set_top", RectOffset_Set_Custom_PropTop),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::get_bottom", RectOffset_Get_Custom_PropBottom),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::set_bottom", RectOffset_Set_Custom_PropBottom),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::get_horizontal", RectOffset_Get_Custom_PropHorizontal),
    VORLA_ICALL_ENTRY("VorlaEngine.RectOffset::get_vertical", RectOffset_Get_Custom_PropVertical),
};
} // namespace

// Records created minus records freed: three Init calls and one Cleanup leave 2. The value is a
// snapshot and may change as soon as it is read.
int GetRectOffsetRecordCount()
{
    return gRectOffsetRecords.load(std::memory_order_relaxed);
}

void RegisterValueTypeBindings()
{
    RegisterInternalCallTable(kValueTypeCalls);
}
