/*
 * Reads and writes rect transform values by passing a rect and the address of a local struct to an
 * internal call named by its signature string. Getters return the struct the call filled, and
 * setters hand over their own copy of the value. Nothing is kept between calls, so a read after a
 * write asks the engine again. The rect functions pass the rect on without a null check, while the
 * offset reads test theirs first.
 */
#include "Scripts/UI/Layout/LayoutRects.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"

namespace UIScripts
{
using namespace VorlaEngineScripts;

namespace
{
DravikObject* AsObject(RectTransformScript* rect)
{
    // Only the pointer's type changes, so this relies on the managed object header being at the
    // start of the struct.
    return reinterpret_cast<DravikObject*>(rect);
}
} // namespace

RectScript RectOfTransform(RectTransformScript* rect)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_rect(VorlaEngine.Rect&)", AsObject(rect), &value);
    return value;
}

Vector2Script RectAnchorMin(RectTransformScript* rect)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_anchorMin(VorlaEngine.Vector2&)", AsObject(rect), &value);
    return value;
}

Vector2Script RectAnchorMax(RectTransformScript* rect)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_get_anchorMax(VorlaEngine.Vector2&)", AsObject(rect), &value);
    return value;
}

void RectSetAnchorMin(RectTransformScript* rect, Vector2Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_anchorMin(VorlaEngine.Vector2&)", AsObject(rect), &value);
}

void RectSetAnchorMax(RectTransformScript* rect, Vector2Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_anchorMax(VorlaEngine.Vector2&)", AsObject(rect), &value);
}

void RectSetAnchoredPosition(RectTransformScript* rect, Vector2Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_anchoredPosition(VorlaEngine.Vector2&)", AsObject(rect), &value);
}

void RectSetSizeDelta(RectTransformScript* rect, Vector2Script value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_sizeDelta(VorlaEngine.Vector2&)", AsObject(rect), &value);
}

float RectSize(RectTransformScript* rect, int32_t axis)
{
    const RectScript r = RectOfTransform(rect);
    // Reads the whole rect for one side: a 200 by 50 rect gives 200 for axis 0 and 50 for any
    // other axis.
    return axis == 0 ? r.m_Width : r.m_Height;
}

// Refers into the caller's vector, so it can be assigned through: AxisOf(v, 1) = 30 turns (10, 20)
// into (10, 30). The reference must not outlive v.
float& AxisOf(Vector2Script& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

RectOffsetScript* NewRectOffset()
{
    // Looked up on the first call and reused by later ones.
    static DravikMethod* const ctor = dravik_class_get_method_from_name(ScriptClassOf<RectOffsetScript>(), ".ctor", 0);
    DravikObject* offset = dravik_object_new(ScriptClassOf<RectOffsetScript>());
    // Allocation and construction are separate steps; the constructor takes no parameters, hence
    // the null argument array.
    dravik_runtime_invoke(ctor, offset, nullptr, nullptr);
    return reinterpret_cast<RectOffsetScript*>(offset);
}

int32_t RectOffsetSide(RectOffsetScript* offset, int32_t side)
{
    // A managed offset can exist while its m_Ptr is null; that also reads 0, before any internal
    // call is made.
    if (offset == nullptr || offset->m_Ptr == nullptr)
        return 0;
    switch (side)
    {
        case 0: return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_left()", offset);
        case 1: return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_right()", offset);
        case 2: return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_top()", offset);
        // Any side other than 0, 1 or 2 reads the bottom, not just 3.
        default: return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_bottom()", offset);
    }
}
int32_t RectOffsetAlongAxis(RectOffsetScript* offset, int32_t axis)
{
    if (offset == nullptr || offset->m_Ptr == nullptr)
        return 0;
    return axis == 0 ? VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_horizontal()", offset)
                     : VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RectOffset::get_vertical()", offset);
}
} // namespace UIScripts
