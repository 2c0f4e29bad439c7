/*
 * Clips the graphics registered with a rect mask to the area left by that mask and the rect masks
 * above it. Graphics come in through AddClippable, for example in answer to the notice sent when a
 * mask is enabled, while hierarchy changes merely raise flags. PerformClipping does the actual
 * work: it refreshes the list of masks if needed, reduces their rects to one clip rect in canvas
 * space and hands that to the clippables along with a rect to cull against. The canvas and the
 * rect transform are looked up on demand and cached.
 */
#include "Scripts/UI/Core/RectMask2D.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Core/ClipperRegistry.h"
#include "Scripts/UI/Core/MaskUtilities.h"
#include "Scripts/UI/Core/MaskableGraphic.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/ObjectPool.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

constexpr int32_t kRenderModeWorldSpace = 2;

struct CanvasTag
{
    static constexpr const char* kScriptClassName = "VorlaEngine.Canvas";
};

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

ComponentScript* ComponentOf(RectMask2DScript* self)
{
    return &self->base.base.base.base;
}

RectMask2DScript* MaskAt(DravikObject* list, int32_t i)
{
    return *static_cast<RectMask2DScript**>(dravik_list_element_addr(list, i));
}

void ConstructClipper(RectangularVertexClipperScript* self)
{
    self->m_WorldCorners = NewCorners();
    self->m_CanvasCorners = NewCorners();
}

void Construct(RectMask2DScript* self)
{
    self->m_VertexClipper = reinterpret_cast<RectangularVertexClipperScript*>(dravik_object_new(UIClass("RectangularVertexClipper")));
    ConstructClipper(self->m_VertexClipper);
    self->m_Clippables = NewIndexedSet(UIClass("IClippable"));
    self->m_ClipMasks = dravik_list_new(UIClass("RectMask2D"), 0);
    self->m_Corners = NewCorners();
}

BehaviourScript* MaskCanvas(RectMask2DScript* self)
{
    // The search lists canvases from the nearest up, so the last entry is the topmost one, whose
    // space the clip rects use. The result is cached until OnCanvasHierarchyChanged clears it;
    // while no canvas is found, the search is repeated on each call.
    if (IsNull(self->m_Canvas))
    {
        DravikObject* list = ListPool<CanvasTag>::Get();
        GetComponentsInternal(GetGameObject(ComponentOf(self)), CanvasType(), false, true, false, true, list);
        const int32_t count = dravik_list_count(list);
        self->m_Canvas = count > 0 ? *static_cast<BehaviourScript**>(dravik_list_element_addr(list, count - 1)) : nullptr;
        ListPool<CanvasTag>::Release(list);
    }
    return self->m_Canvas;
}

// The mask's own rect in root canvas space, which PerformClipping compares with the combined clip
// rect. The corners are converted in place in m_Corners; without a canvas they stay in world
// space.
RectScript RootCanvasRect(RectMask2DScript* self)
{
    RectTransformWorldCorners(RectMask2DRectTransform(self), self->m_Corners);
    Vector3Script* corners = CornersOf(self->m_Corners);
    if (BehaviourScript* canvas = MaskCanvas(self); canvas != nullptr)
    {
        TransformScript* root = GetTransform(&CanvasGetRootCanvas(canvas)->base);
        for (int i = 0; i < 4; ++i)
            corners[i] = TransformInverseTransformPoint(root, corners[i]);
    }
    return RectFromCorners(corners);
}

bool IsRaycastLocationValidBody(RectMask2DScript* self, Vector2Script screenPoint, CameraScript* eventCamera)
{
    // A mask that is switched off does not block input, so it accepts the point wherever it is; an
    // active one accepts just the points inside its rect.
    if (!IsActiveAndEnabled(&self->base.base.base))
        return true;
    return RectTransformUtilityRectangleContainsScreenPoint(RectMask2DRectTransform(self), screenPoint, eventCamera);
}

void ClippableSetClipRect(DravikObject* clippable, RectScript rect, bool valid)
{
    static DravikMethod* const method = UIMethod("IClippable", "SetClipRect", 2);
    void* arguments[] = {&rect, &valid};
    CallVirtual(method, clippable, arguments);
}

void ClippableCull(DravikObject* clippable, RectScript rect, bool valid)
{
    static DravikMethod* const method = UIMethod("IClippable", "Cull", 2);
    void* arguments[] = {&rect, &valid};
    CallVirtual(method, clippable, arguments);
}

void OnEnable(RectMask2DScript* self)
{
    self->m_RecalculateClipMasks = true;
    ClipperRegistryRegister(AsObject(self));
    // The notice makes the clippables below look up their rect mask again, and those that find
    // this one add themselves through AddClippable.
    MaskUtilitiesNotify2DMaskStateChanged(ComponentOf(self));
}

void OnDisable(RectMask2DScript* self)
{
    // Clearing the set does not undo the clipping already set on the renderers. That happens
    // through the notice at the end: a graphic that no longer finds this mask calls
    // RemoveClippable, which sends it an invalid clip rect.
    IndexedSetClear(self->m_Clippables);
    dravik_list_clear(self->m_ClipMasks);
    ClipperRegistryUnregister(AsObject(self));
    MaskUtilitiesNotify2DMaskStateChanged(ComponentOf(self));
}

void OnTransformParentChanged(RectMask2DScript* self)
{
    // Just marks the list of masks as stale, so several moves between two passes cost a single
    // hierarchy walk in PerformClipping.
    self->m_RecalculateClipMasks = true;
}

void OnCanvasHierarchyChanged(RectMask2DScript* self)
{
    // The cached canvas may no longer be the topmost one, so it is dropped here and MaskCanvas
    // finds it again when next asked.
    self->m_Canvas = nullptr;
    self->m_RecalculateClipMasks = true;
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate;

const DravikFieldDefinition kClipperFields[] = {
    {"m_WorldCorners", "VorlaEngine.Vector3[]", offsetof(RectangularVertexClipperScript, m_WorldCorners),
     kDravikFieldPrivate | kDravikFieldInitOnly},
    {"m_CanvasCorners", "VorlaEngine.Vector3[]", offsetof(RectangularVertexClipperScript, m_CanvasCorners),
     kDravikFieldPrivate | kDravikFieldInitOnly},
};
const DravikMethodDefinition kClipperMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructClipper>},
    {"GetCanvasRect", "VorlaEngine.Rect", "VorlaEngine.RectTransform,VorlaEngine.Canvas", kDravikMethodPublic,
     DravikInstanceThunkFor<&RectangularVertexClipperGetCanvasRect>},
};

constexpr uint32_t kInternal = kDravikFieldPrivate | kDravikFieldNotSerialized;
// None of the mask's fields is serialized. The constructor creates the collections and the corner
// array, and the canvas and rect transform are found on first use.
const DravikFieldDefinition kMaskFields[] = {
    {"m_VertexClipper", "VorlaEngine.UI.RectangularVertexClipper", offsetof(RectMask2DScript, m_VertexClipper), kInternal | kDravikFieldInitOnly},
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(RectMask2DScript, m_RectTransform), kInternal},
    {"m_Clippables", "VorlaEngine.UI.Collections.IndexedSet`1<VorlaEngine.UI.IClippable>", offsetof(RectMask2DScript, m_Clippables), kInternal},
    {"m_RecalculateClipMasks", "System.Boolean", offsetof(RectMask2DScript, m_RecalculateClipMasks), kInternal},
    {"m_ClipMasks", "System.Collections.Generic.List`1<VorlaEngine.UI.RectMask2D>", offsetof(RectMask2DScript, m_ClipMasks), kInternal},
    {"m_LastClipRect", "VorlaEngine.Rect", offsetof(RectMask2DScript, m_LastClipRect), kInternal},
    {"m_ForceClip", "System.Boolean", offsetof(RectMask2DScript, m_ForceClip), kInternal},
    {"m_Canvas", "VorlaEngine.Canvas", offsetof(RectMask2DScript, m_Canvas), kInternal},
    {"m_Corners", "VorlaEngine.Vector3[]", offsetof(RectMask2DScript, m_Corners), kInternal | kDravikFieldInitOnly},
};
const DravikMethodDefinition kMaskMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_canvasRect", "VorlaEngine.Rect", "", kAccessor, DravikInstanceThunkFor<&RectMask2DCanvasRect>},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&RectMask2DRectTransform>},
    {"get_Canvas", "VorlaEngine.Canvas", "", kPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&MaskCanvas>},
    {"get_rootCanvasRect", "VorlaEngine.Rect", "", kPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&RootCanvasRect>},
    {"IsRaycastLocationValid", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Camera", kVirtual,
     DravikInstanceThunkFor<&IsRaycastLocationValidBody>},
    {"PerformClipping", "System.Void", "", kVirtual, DravikInstanceThunkFor<&RectMask2DPerformClipping>},
    {"AddClippable", "System.Void", "VorlaEngine.UI.IClippable", kDravikMethodPublic, DravikInstanceThunkFor<&RectMask2DAddClippable>},
    {"RemoveClippable", "System.Void", "VorlaEngine.UI.IClippable", kDravikMethodPublic, DravikInstanceThunkFor<&RectMask2DRemoveClippable>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnTransformParentChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnTransformParentChanged>},
    {"OnCanvasHierarchyChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnCanvasHierarchyChanged>},
};
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
constexpr char kMenu[] = "UI/Rect Mask 2D";
// RectTransform is required because RectMask2DRectTransform treats the object's transform as one.
// A second rect mask on the same object is ruled out.
const DravikAttributeDefinition kMaskAttributes[] = {
    {"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 13>},
    {"VorlaEngine.ExecuteInEditMode"},
    {"VorlaEngine.DisallowMultipleComponent"},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
};
const char* const kMaskInterfaces[] = {"VorlaEngine.UI.IClipper", "VorlaEngine.ICanvasRaycastFilter"};

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "RectangularVertexClipper", nullptr, kDravikClassPublic, sizeof(RectangularVertexClipperScript), kClipperFields,
     kClipperMethods},
    {kUINamespace, "RectMask2D", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(RectMask2DScript), kMaskFields, kMaskMethods,
     kMaskAttributes, kMaskInterfaces},
};
} // namespace

RectScript RectangularVertexClipperGetCanvasRect(RectangularVertexClipperScript* clipper, RectTransformScript* rect, BehaviourScript* canvas)
{
    if (IsNull(canvas))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    RectTransformWorldCorners(rect, clipper->m_WorldCorners);
    const Vector3Script* world = CornersOf(clipper->m_WorldCorners);
    Vector3Script* local = CornersOf(clipper->m_CanvasCorners);
    TransformScript* canvasTransform = GetTransform(&canvas->base);
    // Undoes the canvas's position, rotation and scale. With an unrotated canvas at the origin
    // scaled by 2, a world corner at (200, 100) becomes (100, 50).
    for (int i = 0; i < 4; ++i)
        local[i] = TransformInverseTransformPoint(canvasTransform, world[i]);
    return RectFromCorners(local);
}

RectTransformScript* RectMask2DRectTransform(RectMask2DScript* mask)
{
    if (IsNull(mask->m_RectTransform))
        mask->m_RectTransform = AsRectTransform(GetTransform(ComponentOf(mask)));
    return mask->m_RectTransform;
}

RectScript RectMask2DCanvasRect(RectMask2DScript* mask)
{
    return RectangularVertexClipperGetCanvasRect(mask->m_VertexClipper, RectMask2DRectTransform(mask), MaskCanvas(mask));
}

void RectMask2DAddClippable(RectMask2DScript* mask, DravikObject* clippable)
{
    if (clippable == nullptr)
        return;
    mask->m_RecalculateClipMasks = true;
    // A graphic registers again on each recalculation that finds this mask; the unique add keeps
    // it from being listed twice.
    IndexedSetAddUnique(mask->m_Clippables, clippable);
    // Needed when the clip rect is the same as on the last pass: without the force flag
    // PerformClipping would not send that rect to the newcomer.
    mask->m_ForceClip = true;
}

void RectMask2DRemoveClippable(RectMask2DScript* mask, DravikObject* clippable)
{
    if (clippable == nullptr)
        return;
    mask->m_RecalculateClipMasks = true;
    // Once it has left the set, the clippable is no longer reached by PerformClipping, so its rect
    // clipping has to be switched off here, by sending an invalid rect.
    ClippableSetClipRect(clippable, {0.0f, 0.0f, 0.0f, 0.0f}, false);
    IndexedSetRemove(mask->m_Clippables, clippable);
    mask->m_ForceClip = true;
}

void RectMask2DPerformClipping(RectMask2DScript* mask)
{
    BehaviourScript* canvas = MaskCanvas(mask);
    // The flags stay raised on this way out, so the pending work is done by the first pass that
    // finds a canvas.
    if (canvas == nullptr)
        return;
    if (mask->m_RecalculateClipMasks)
    {
        MaskUtilitiesGetRectMasksForClip(mask, mask->m_ClipMasks);
        mask->m_RecalculateClipMasks = false;
    }
    dynamic_array<RectScript> canvasRects(kMemTempAlloc);
    canvasRects.reserve(dravik_list_count(mask->m_ClipMasks));
    // Rects are computed afresh on each pass, since a mask above can move or change size without
    // raising a flag here.
    for (int32_t i = 0; i < dravik_list_count(mask->m_ClipMasks); ++i)
        canvasRects.push_back(RectMask2DCanvasRect(MaskAt(mask->m_ClipMasks, i)));
    bool validRect = false;
    const RectScript clipRect = ClippingFindCullAndClipRect(std::span<const RectScript>(canvasRects.data(), canvasRects.size()), validRect);

    // In modes below world space, a mask whose own rect misses the clip rect has its clippables
    // culled together: the loop sends them an empty, invalid rect. From world space up the
    // comparison is skipped, and each clippable decides from its own corners.
    const bool overlaps = CanvasGetRenderMode(CanvasGetRootCanvas(canvas)) >= kRenderModeWorldSpace ||
                          RectOverlapsAllowInverse(clipRect, RootCanvasRect(mask));
    const RectScript& last = mask->m_LastClipRect;
    // Compared exactly, field by field. If the clip rect moves from x 0 to x 10 at the same size,
    // changed is true, and the clippables get the new rect and a new cull decision even if they
    // have not moved themselves.
    const bool changed = clipRect.m_XMin != last.m_XMin || clipRect.m_YMin != last.m_YMin || clipRect.m_Width != last.m_Width ||
                         clipRect.m_Height != last.m_Height;
    const bool force = mask->m_ForceClip;
    static DravikClass* const maskableClass = UIClass("MaskableGraphic");
    // The count is read again on each turn because a cull change runs event listeners, which may
    // add or remove clippables.
    for (int32_t i = 0; i < IndexedSetCount(mask->m_Clippables); ++i)
    {
        DravikObject* clippable = IndexedSetGet(mask->m_Clippables, i);
        if (changed || force)
            ClippableSetClipRect(clippable, clipRect, validRect);
        DravikObject* maskable = dravik_object_isinst(clippable, maskableClass);
        // A maskable graphic that has not moved under an unchanged clip rect keeps its last cull
        // decision. For a clippable of another class no renderer is consulted, so its Cull runs on
        // each pass.
        if (maskable != nullptr && !IsNull(maskable) &&
            !RendererHasMoved(GraphicCanvasRenderer(&reinterpret_cast<MaskableGraphicScript*>(maskable)->base)) && !changed)
            continue;
        if (overlaps)
            ClippableCull(clippable, clipRect, validRect);
        else
            ClippableCull(clippable, {0.0f, 0.0f, 0.0f, 0.0f}, false);
    }
    // Written only after the comparison, since last is a reference to this field and not a copy of
    // it.
    mask->m_LastClipRect = clipRect;
    mask->m_ForceClip = false;
}

std::span<const DravikClassDefinition> GetRectMask2DScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
