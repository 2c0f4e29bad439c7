/*
 * Answers masking questions by walking the transform hierarchy, up to an object's ancestors or
 * down to its descendants. The two notify calls collect the components below a mask and invoke an
 * interface method on those that implement it; a graphic notified this way comes back here to look
 * up its rect mask or stencil depth again. Both rect mask lookups share one test: whether a
 * sort-overriding canvas separates an object from a mask above it. Nothing is kept between calls
 * except cached method handles, and pooled lists are handed back before returning.
 */
#include "Scripts/UI/Core/MaskUtilities.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/RectMask2D.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Serves as a template key, so that canvas lists get a ListPool of their own although no canvas
// struct is used here.
struct CanvasTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.Canvas";
};

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

ObjectScript* AsEngineObject(void* object)
{
    return static_cast<ObjectScript*>(object);
}

bool Same(void* a, void* b)
{
    return CompareBaseObjects(AsEngineObject(a), AsEngineObject(b));
}

bool IsNull(void* object)
{
    return CompareBaseObjects(AsEngineObject(object), nullptr);
}

// The list stores references, so the element address is a pointer to a pointer. T is not checked;
// the caller must name the type the list was filled with.
template<class T>
T* ElementAt(DravikObject* list, int32_t i)
{
    return *static_cast<T**>(dravik_list_element_addr(list, i));
}

// The components of the object and its active ancestors, nearest first.
template<class T>
void InParents(GameObjectScript* gameObject, DravikObject* list)
{
    GetComponentsInternal(gameObject, ScriptTypeOf<T>(), false, true, false, true, list);
}

void CanvasesInParents(GameObjectScript* gameObject, DravikObject* list)
{
    GetComponentsInternal(gameObject, CanvasType(), false, true, false, true, list);
}

// A canvas of the list, from the farthest, that overrides sorting and does
// not lie at or above the transform.
bool CutBySortingCanvas(DravikObject* canvases, TransformScript* transform)
{
    // Example: a graphic under canvas B, under mask M, under canvas A gives the list B, A. A lies
    // above M and is passed over; B does not, so if B overrides sorting the result is true and M
    // does not clip the graphic. The direction of the scan does not affect the answer.
    for (int32_t i = dravik_list_count(canvases) - 1; i >= 0; --i)
    {
        auto* canvas = ElementAt<BehaviourScript>(canvases, i);
        if (!MaskUtilitiesIsDescendantOrSelf(GetTransform(&canvas->base), transform) && CanvasOverrideSorting(canvas))
            return true;
    }
    return false;
}

void NotifyBelow(ComponentScript* mask, DravikClass* interface, DravikMethod* method)
{
    DravikObject* list = ListPool<ComponentScript>::Get();
    GameObjectScript* own = GetGameObject(mask);
    GetComponentsInternal(own, ScriptTypeOf<ComponentScript>(), false, true, false, false, list);
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        auto* component = ElementAt<ComponentScript>(list, i);
        // The search starts on the mask's own object and returns its components too; they are
        // skipped here, so a mask does not notify itself.
        if (IsNull(component) || Same(GetGameObject(component), own))
            continue;
        if (dravik_object_isinst(AsObject(component), interface) != nullptr)
            CallVirtual(method, AsObject(component));
    }
    ListPool<ComponentScript>::Release(list);
}

TransformScript* ClippableRectTransform(DravikObject* clippable)
{
    static DravikMethod* const method = UIMethod("IClippable", "get_rectTransform", 0);
    return reinterpret_cast<TransformScript*>(CallVirtual(method, clippable));
}

GameObjectScript* ClippableGameObject(DravikObject* clippable)
{
    static DravikMethod* const method = UIMethod("IClippable", "get_gameObject", 0);
    return reinterpret_cast<GameObjectScript*>(CallVirtual(method, clippable));
}
} // namespace

void MaskUtilitiesNotifyStencilStateChanged(ComponentScript* mask)
{
    static DravikMethod* const method = UIMethod("IMaskable", "RecalculateMasking", 0);
    NotifyBelow(mask, UIClass("IMaskable"), method);
}

void MaskUtilitiesNotify2DMaskStateChanged(ComponentScript* mask)
{
    static DravikMethod* const method = UIMethod("IClippable", "RecalculateClipping", 0);
    NotifyBelow(mask, UIClass("IClippable"), method);
}

TransformScript* MaskUtilitiesFindRootSortOverrideCanvas(TransformScript* start)
{
    DravikObject* list = ListPool<CanvasTag>::Get();
    CanvasesInParents(GetGameObject(&start->base), list);
    BehaviourScript* canvas = nullptr;
    // canvas keeps the last entry looked at. When none overrides sorting, the loop runs out and
    // leaves the farthest canvas, which is the fallback; an empty list leaves null.
    for (int32_t i = 0; i < dravik_list_count(list); ++i)
    {
        canvas = ElementAt<BehaviourScript>(list, i);
        if (CanvasOverrideSorting(canvas))
            break;
    }
    ListPool<CanvasTag>::Release(list);
    return canvas != nullptr ? GetTransform(&canvas->base) : nullptr;
}

int32_t MaskUtilitiesGetStencilDepth(TransformScript* transform, TransformScript* stopAt)
{
    if (Same(transform, stopAt))
        return 0;
    int32_t depth = 0;
    DravikObject* list = ListPool<MaskScript>::Get();
    // Starts at the parent, so a mask on the transform itself is not counted. With qualifying
    // masks on parent P and grandparent G, and stopAt G, the depth is 2. A null stopAt lets the
    // walk run to the top of the hierarchy.
    for (TransformScript* t = TransformGetParent(transform); !IsNull(t); t = TransformGetParent(t))
    {
        dravik_list_clear(list);
        GetComponentsInternal(GetGameObject(&t->base), ScriptTypeOf<MaskScript>(), false, false, true, false, list);
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
        {
            auto* mask = ElementAt<MaskScript>(list, i);
            if (!IsNull(mask) && MaskEnabled(mask) && IsActive(&MaskGraphic(mask)->base))
            {
                // A level adds at most one, however many of its masks qualify.
                ++depth;
                break;
            }
        }
        // Tested after the count, so that a mask on stopAt itself is still included.
        if (Same(t, stopAt))
            break;
    }
    ListPool<MaskScript>::Release(list);
    return depth;
}

bool MaskUtilitiesIsDescendantOrSelf(TransformScript* ancestor, TransformScript* transform)
{
    if (IsNull(ancestor) || IsNull(transform))
        return false;
    for (TransformScript* t = transform; !IsNull(t); t = TransformGetParent(t))
        if (Same(t, ancestor))
            return true;
    return false;
}

RectMask2DScript* MaskUtilitiesGetRectMaskForClippable(DravikObject* clippable)
{
    DravikObject* rectMasks = ListPool<RectMask2DScript>::Get();
    DravikObject* canvases = ListPool<CanvasTag>::Get();
    TransformScript* rect = ClippableRectTransform(clippable);
    GameObjectScript* own = ClippableGameObject(clippable);
    InParents<RectMask2DScript>(GetGameObject(&rect->base), rectMasks);
    RectMask2DScript* candidate = nullptr;
    for (int32_t i = 0; i < dravik_list_count(rectMasks); ++i)
    {
        auto* mask = ElementAt<RectMask2DScript>(rectMasks, i);
        if (Same(GetGameObject(&mask->base.base.base.base), own) || !IsActiveAndEnabled(&mask->base.base.base))
            continue;
        candidate = mask;
        break;
    }
    if (candidate != nullptr)
    {
        CanvasesInParents(GetGameObject(&rect->base), canvases);
        // Testing the nearest candidate is enough. A farther mask could not pass where this one
        // fails, because a canvas that is not at or above the near mask is not at or above a mask
        // higher up either.
        if (CutBySortingCanvas(canvases, GetTransform(&candidate->base.base.base.base)))
            candidate = nullptr;
    }
    ListPool<RectMask2DScript>::Release(rectMasks);
    ListPool<CanvasTag>::Release(canvases);
    return candidate;
}

void MaskUtilitiesGetRectMasksForClip(RectMask2DScript* clipper, DravikObject* masks)
{
    dravik_list_clear(masks);
    DravikObject* rectMasks = ListPool<RectMask2DScript>::Get();
    DravikObject* canvases = ListPool<CanvasTag>::Get();
    GameObjectScript* own = GetGameObject(&clipper->base.base.base.base);
    InParents<RectMask2DScript>(own, rectMasks);
    if (dravik_list_count(rectMasks) > 0)
        CanvasesInParents(own, canvases);
    // The search lists the nearest mask first, so running backwards yields the outermost first. It
    // starts on the clipper's own object, so the clipper itself can be part of the result.
    for (int32_t i = dravik_list_count(rectMasks) - 1; i >= 0; --i)
    {
        auto* mask = ElementAt<RectMask2DScript>(rectMasks, i);
        if (!IsActive(&mask->base))
            continue;
        if (!CutBySortingCanvas(canvases, GetTransform(&mask->base.base.base.base)))
            dravik_list_add(masks, mask);
    }
    ListPool<RectMask2DScript>::Release(rectMasks);
    ListPool<CanvasTag>::Release(canvases);
}
} // namespace UIScripts
