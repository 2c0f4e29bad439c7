/*
 * Keeps a graphic in step with the masks above it along two separate paths. On the stencil path an
 * event raises m_RecalculateStencil and marks the material dirty, and the depth is worked out when
 * GetModifiedMaterial next runs. On the rectangle path UpdateClipParent registers the graphic with
 * its nearest rect mask, which then sends clip rects and cull decisions back through the
 * IClippable methods. The tables describe the classes to the managed runtime, and the functions
 * after them either dispatch virtually or are the bodies those tables point to.
 */
#include "Scripts/UI/Core/MaskableGraphic.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EventScripts.h"
#include "Scripts/Engine/UISystemProfilerApiScripts.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/MaskUtilities.h"
#include "Scripts/UI/Core/RectMask2D.h"
#include "Scripts/UI/Core/StencilMaterial.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikClass* MaskableClass()
{
    static DravikClass* const klass = UIClass("MaskableGraphic");
    return klass;
}

ComponentScript* ComponentOf(MaskableGraphicScript* self)
{
    return &self->base.base.base.base.base;
}

UIBehaviourScript* BehaviourOf(MaskableGraphicScript* self)
{
    return &self->base.base;
}

// Graphic's own body of a message, called as the base operation.
void CallGraphicBase(const char* name, MaskableGraphicScript* self)
{
    // The static caches just the class; the method differs by name and is looked up on each call.
    // The direct invoke matters: a virtual call made from an override would land in that same
    // override again.
    static DravikClass* const graphic = UIClass("Graphic");
    dravik_runtime_invoke(dravik_class_get_method_from_name(graphic, name, 0), self, nullptr, nullptr);
}

void CallVirtualOf(const char* name, MaskableGraphicScript* self, void** arguments, int count)
{
    CallVirtual(dravik_class_get_method_from_name(MaskableClass(), name, count), AsObject(self), arguments);
}

MaskScript* OwnMask(MaskableGraphicScript* self)
{
    return reinterpret_cast<MaskScript*>(GetComponentFastPath(ComponentOf(self), ScriptTypeOf<MaskScript>()));
}

// Rect of the graphic in the space of the root canvas, where it is compared with the clip rect.
// The corners are converted in place, so m_Corners is overwritten on each call; with no canvas
// they stay in world space.
RectScript RootCanvasRect(MaskableGraphicScript* self)
{
    RectTransformWorldCorners(GraphicRectTransform(&self->base), self->m_Corners);
    Vector3Script* corners = CornersOf(self->m_Corners);
    BehaviourScript* canvas = GraphicCanvas(&self->base);
    if (!IsNull(canvas))
    {
        const Matrix4x4Script toLocal = TransformWorldToLocalMatrix(GetTransform(&CanvasGetRootCanvas(canvas)->base));
        for (int i = 0; i < 4; ++i)
            corners[i] = MultiplyPoint(toLocal, corners[i]);
    }
    return RectFromCorners(corners);
}

// Applies a cull state and announces it. The early return limits the marker, the event and
// OnCullingChanged to real changes, although a rect mask may send the same decision on many
// passes.
void UpdateCull(MaskableGraphicScript* self, bool cull)
{
    ComponentScript* renderer = GraphicCanvasRenderer(&self->base);
    if (RendererGetCull(renderer) == cull)
        return;
    RendererSetCull(renderer, cull);
    UISystemProfilerApiAddMarker(dravik_string_new("MaskableGraphic.CullStateChanged"), &ComponentOf(self)->base);
    if (self->m_OnCullStateChanged != nullptr)
    {
        void* arguments[] = {&cull};
        InvokeVorlaEvent(reinterpret_cast<VorlaEventScript*>(self->m_OnCullStateChanged), arguments);
    }
    static DravikMethod* const onCullingChanged = dravik_class_get_method_from_name(UIClass("Graphic"), "OnCullingChanged", 0);
    CallVirtual(onCullingChanged, AsObject(self));
}

// Moves the registration from the old rect mask to the one found now. Going from mask A to mask B,
// A's RemoveClippable switches rect clipping off, the cull state is lifted, and then B takes the
// graphic.
void UpdateClipParent(MaskableGraphicScript* self)
{
    RectMask2DScript* newParent =
        self->m_Maskable && IsActive(BehaviourOf(self)) ? MaskUtilitiesGetRectMaskForClippable(AsObject(self)) : nullptr;
    auto* current = reinterpret_cast<RectMask2DScript*>(self->m_ClipParent);
    const bool newParentActive = !IsNull(newParent) && IsActive(&newParent->base);
    if (!IsNull(current) && (!CompareBaseObjects(reinterpret_cast<ObjectScript*>(current), reinterpret_cast<ObjectScript*>(newParent)) || !newParentActive))
    {
        RectMask2DRemoveClippable(current, AsObject(self));
        // The graphic may have been culled by the mask it just left, and with no new mask nothing
        // else here would show it again.
        UpdateCull(self, false);
    }
    // Also runs when the parent has not changed. The mask keeps its clippables unique, and the
    // call makes it send its clip rect again on its next pass.
    if (newParentActive)
        RectMask2DAddClippable(newParent, AsObject(self));
    self->m_ClipParent = AsObject(newParent);
}

void RecalculateStencilAndClipping(MaskableGraphicScript* self)
{
    // The flag alone changes nothing on screen: it is read in GetModifiedMaterial, so the material
    // has to be marked dirty as well for a rebuild to pick it up.
    self->m_RecalculateStencil = true;
    UpdateClipParent(self);
    GraphicSetMaterialDirty(&self->base);
}

DravikObject* NewCullStateChangedEvent()
{
    auto* event = reinterpret_cast<VorlaEventScript*>(dravik_object_new(UIClass("MaskableGraphic/CullStateChangedEvent")));
    ConstructVorlaEvent(event);
    return AsObject(event);
}

void ConstructEvent(VorlaEventScript* self)
{
    ConstructVorlaEvent(self);
}

DravikObject* GetOnCullStateChanged(MaskableGraphicScript* self)
{
    return self->m_OnCullStateChanged;
}

void SetOnCullStateChanged(MaskableGraphicScript* self, DravikObject* value)
{
    self->m_OnCullStateChanged = value;
}

bool GetMaskable(MaskableGraphicScript* self)
{
    return self->m_Maskable;
}

void SetMaskableBody(MaskableGraphicScript* self, bool value)
{
    // An unchanged value returns early and costs no material rebuild. Turning maskable off makes
    // the next rebuild compute depth 0, which yields the plain base material.
    if (self->m_Maskable == value)
        return;
    self->m_Maskable = value;
    self->m_RecalculateStencil = true;
    GraphicSetMaterialDirty(&self->base);
}

void SetClipRectBody(MaskableGraphicScript* self, RectScript clipRect, bool validRect)
{
    ComponentScript* renderer = GraphicCanvasRenderer(&self->base);
    // A false validRect means no rect clipping, not an empty area: clipRect is then ignored and
    // clipping is switched off.
    if (validRect)
        RendererEnableRectClipping(renderer, clipRect);
    else
        RendererDisableRectClipping(renderer);
}

void Nothing(MaskableGraphicScript*) {}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
// Lacks the NewSlot flag that kVirtual has: these methods take over the slot inherited from the
// base class instead of opening one of their own.
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPrivate = kDravikMethodPrivate;
constexpr uint32_t kAbstract = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodAbstract | kDravikMethodNewSlot;

const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
// The offsets tie each managed field to its struct member, so the struct and this table have to
// change together. Just m_Maskable and m_OnCullStateChanged carry kStored; the other entries are
// marked as not serialized.
const DravikFieldDefinition kFields[] = {
    {"m_RecalculateStencil", "System.Boolean", offsetof(MaskableGraphicScript, m_RecalculateStencil),
     kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_MaskMaterial", "VorlaEngine.Material", offsetof(MaskableGraphicScript, m_MaskMaterial), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_ClipParent", "VorlaEngine.UI.RectMask2D", offsetof(MaskableGraphicScript, m_ClipParent), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_Maskable", "System.Boolean", offsetof(MaskableGraphicScript, m_Maskable), kDravikFieldPrivate, kStored},
    {"m_IncludeForMasking", "System.Boolean", offsetof(MaskableGraphicScript, m_IncludeForMasking), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_OnCullStateChanged", "VorlaEngine.UI.MaskableGraphic/CullStateChangedEvent", offsetof(MaskableGraphicScript, m_OnCullStateChanged),
     kDravikFieldPrivate, kStored},
    {"m_ShouldRecalculate", "System.Boolean", offsetof(MaskableGraphicScript, m_ShouldRecalculate), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_StencilDepth", "System.Int32", offsetof(MaskableGraphicScript, m_StencilDepth), kDravikFieldFamily | kDravikFieldNotSerialized},
    {"m_Corners", "VorlaEngine.Vector3[]", offsetof(MaskableGraphicScript, m_Corners), kDravikFieldPrivate | kDravikFieldInitOnly | kDravikFieldNotSerialized},
};

void CullManaged(MaskableGraphicScript* self, RectScript clipRect, bool validRect)
{
    MaskableGraphicCullBody(self, clipRect, validRect);
}

// The signature strings have to agree with the C++ functions: Cull's
// "VorlaEngine.Rect,System.Boolean" corresponds to (RectScript, bool). CallVirtualOf finds entries
// by name and parameter count, so renaming one here breaks those calls.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&MaskableGraphicConstruct>},
    {"get_onCullStateChanged", "VorlaEngine.UI.MaskableGraphic/CullStateChangedEvent", "", kAccessor,
     DravikInstanceThunkFor<&GetOnCullStateChanged>},
    {"set_onCullStateChanged", "System.Void", "VorlaEngine.UI.MaskableGraphic/CullStateChangedEvent", kAccessor,
     DravikInstanceThunkFor<&SetOnCullStateChanged>},
    {"get_maskable", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetMaskable>},
    {"set_maskable", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetMaskableBody>},
    {"GetModifiedMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kVirtual,
     DravikInstanceThunkFor<&MaskableGraphicGetModifiedMaterialBody>},
    {"Cull", "System.Void", "VorlaEngine.Rect,System.Boolean", kVirtual, DravikInstanceThunkFor<&CullManaged>},
    {"SetClipRect", "System.Void", "VorlaEngine.Rect,System.Boolean", kVirtual, DravikInstanceThunkFor<&SetClipRectBody>},
    {"RecalculateClipping", "System.Void", "", kVirtual, DravikInstanceThunkFor<&MaskableGraphicRecalculateClippingBody>},
    {"RecalculateMasking", "System.Void", "", kVirtual, DravikInstanceThunkFor<&MaskableGraphicRecalculateMaskingBody>},
    {"ParentMaskStateChanged", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&MaskableGraphicOnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&MaskableGraphicOnDisable>},
    {"OnTransformParentChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&MaskableGraphicOnTransformParentChanged>},
    {"OnCanvasHierarchyChanged", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&MaskableGraphicOnCanvasHierarchyChanged>},
    {"get_rootCanvasRect", "VorlaEngine.Rect", "", kPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&RootCanvasRect>},
    {"UpdateCull", "System.Void", "System.Boolean", kPrivate, DravikInstanceThunkFor<&UpdateCull>},
    {"UpdateClipParent", "System.Void", "", kPrivate, DravikInstanceThunkFor<&UpdateClipParent>},
};
const char* const kInterfaces[] = {"VorlaEngine.UI.IClippable", "VorlaEngine.UI.IMaskable", "VorlaEngine.UI.IMaterialModifier"};

const DravikMethodDefinition kMaskableMethods[] = {
    {"RecalculateMasking", "System.Void", "", kAbstract, nullptr},
};
const DravikMethodDefinition kEventMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&ConstructEvent>},
};

constexpr uint32_t kInterface = kDravikClassPublic | kDravikClassInterface | kDravikClassAbstract;
// The last entry names MaskableGraphic as its enclosing class, which gives it the name
// MaskableGraphic/CullStateChangedEvent that NewCullStateChangedEvent looks up.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "IMaskable", nullptr, kInterface, 0, {}, kMaskableMethods},
    {kUINamespace, "MaskableGraphic", "VorlaEngine.UI.Graphic", kDravikClassPublic | kDravikClassAbstract, sizeof(MaskableGraphicScript), kFields,
     kMethods, {}, kInterfaces},
    {kUINamespace, "CullStateChangedEvent", "VorlaEngine.Events.VorlaEvent`1<System.Boolean>",
     kDravikClassNestedPublic | kDravikClassSerializable, sizeof(VorlaEventScript), {}, kEventMethods, {}, {}, "VorlaEngine.UI.MaskableGraphic"},
};
} // namespace

void MaskableGraphicConstruct(MaskableGraphicScript* self)
{
    // The fields are filled before the Graphic constructor runs, so code called from there already
    // finds the event and the corner array in place.
    self->m_RecalculateStencil = true;
    self->m_Maskable = true;
    self->m_OnCullStateChanged = NewCullStateChangedEvent();
    self->m_ShouldRecalculate = true;
    self->m_Corners = NewCorners();
    static DravikMethod* const graphicCtor = dravik_class_get_method_from_name(UIClass("Graphic"), ".ctor", 0);
    dravik_runtime_invoke(graphicCtor, self, nullptr, nullptr);
}

ObjectScript* MaskableGraphicGetModifiedMaterial(MaskableGraphicScript* graphic, ObjectScript* baseMaterial)
{
    static DravikMethod* const method = dravik_class_get_method_from_name(MaskableClass(), "GetModifiedMaterial", 1);
    void* arguments[] = {baseMaterial};
    return reinterpret_cast<ObjectScript*>(CallVirtual(method, AsObject(graphic), arguments));
}

void MaskableGraphicCull(MaskableGraphicScript* graphic, RectScript clipRect, bool validRect)
{
    void* arguments[] = {&clipRect, &validRect};
    CallVirtualOf("Cull", graphic, arguments, 2);
}

void MaskableGraphicSetClipRect(MaskableGraphicScript* graphic, RectScript clipRect, bool validRect)
{
    void* arguments[] = {&clipRect, &validRect};
    CallVirtualOf("SetClipRect", graphic, arguments, 2);
}

void MaskableGraphicRecalculateClipping(MaskableGraphicScript* graphic)
{
    CallVirtualOf("RecalculateClipping", graphic, nullptr, 0);
}

void MaskableGraphicRecalculateMasking(MaskableGraphicScript* graphic)
{
    CallVirtualOf("RecalculateMasking", graphic, nullptr, 0);
}

void MaskableGraphicSetMaskable(MaskableGraphicScript* graphic, bool maskable)
{
    SetMaskableBody(graphic, maskable);
}

ObjectScript* MaskableGraphicGetModifiedMaterialBody(MaskableGraphicScript* self, ObjectScript* baseMaterial)
{
    // The hierarchy walk is done once per change, not on each material rebuild. It ends at the
    // canvas found by FindRootSortOverrideCanvas, so masks above that canvas do not add to the
    // depth.
    if (self->m_RecalculateStencil)
    {
        TransformScript* transform = GetTransform(ComponentOf(self));
        self->m_StencilDepth =
            self->m_Maskable ? MaskUtilitiesGetStencilDepth(transform, MaskUtilitiesFindRootSortOverrideCanvas(transform)) : 0;
        self->m_RecalculateStencil = false;
    }
    MaskScript* mask = OwnMask(self);
    // A graphic with an active mask on its own object gets the base material back, since that mask
    // supplies the stencil material for it.
    if (self->m_StencilDepth > 0 && (IsNull(mask) || !IsActive(&mask->base)))
    {
        // 2^depth - 1 in 32-bit arithmetic, the shift taken modulo 32.
        const int32_t ref = static_cast<int32_t>((1u << (static_cast<uint32_t>(self->m_StencilDepth) & 31u)) - 1u);
        // Depth 1 gives ref 1, depth 2 gives 3 and depth 3 gives 7: one bit for each mask level.
        // The Equal test lets the graphic draw where those levels have been written, and Keep
        // leaves the stencil as it is. The new copy is taken before the old one is given back, so
        // if both are the same copy it stays held throughout.
        ObjectScript* copy = StencilMaterialAdd(baseMaterial, ref, kStencilOpKeep, kCompareEqual, kColorWriteAll, ref, 0);
        StencilMaterialRemove(self->m_MaskMaterial);
        self->m_MaskMaterial = copy;
        return copy;
    }
    return baseMaterial;
}

void MaskableGraphicCullBody(MaskableGraphicScript* self, RectScript clipRect, bool validRect)
{
    // An invalid rect culls without computing the corners. With a valid clip rect spanning x 0 to
    // 100, a graphic at the same height spanning 150 to 200 is culled, while one spanning 90 to
    // 200 stays drawn.
    const bool cull = !validRect || !RectOverlapsAllowInverse(clipRect, RootCanvasRect(self));
    UpdateCull(self, cull);
}

void MaskableGraphicRecalculateClippingBody(MaskableGraphicScript* self)
{
    UpdateClipParent(self);
}

void MaskableGraphicRecalculateMaskingBody(MaskableGraphicScript* self)
{
    self->m_RecalculateStencil = true;
    GraphicSetMaterialDirty(&self->base);
}

void MaskableGraphicOnEnable(MaskableGraphicScript* self)
{
    CallGraphicBase("OnEnable", self);
    RecalculateStencilAndClipping(self);
    // A graphic that shares its object with a mask affects the depth of what lies below, because
    // GetStencilDepth counts a mask only while its graphic is active.
    if (!IsNull(OwnMask(self)))
        MaskUtilitiesNotifyStencilStateChanged(ComponentOf(self));
}

void MaskableGraphicOnDisable(MaskableGraphicScript* self)
{
    CallGraphicBase("OnDisable", self);
    self->m_RecalculateStencil = true;
    GraphicSetMaterialDirty(&self->base);
    UpdateClipParent(self);
    // The hold is given back and the field cleared together, so a later rebuild or disable does
    // not return the same copy a second time.
    StencilMaterialRemove(self->m_MaskMaterial);
    self->m_MaskMaterial = nullptr;
    if (!IsNull(OwnMask(self)))
        MaskUtilitiesNotifyStencilStateChanged(ComponentOf(self));
}

void MaskableGraphicOnTransformParentChanged(MaskableGraphicScript* self)
{
    CallGraphicBase("OnTransformParentChanged", self);
    // A disabled graphic can skip this, because OnEnable runs the same recalculation.
    if (IsActiveAndEnabled(&self->base.base.base.base))
        RecalculateStencilAndClipping(self);
}

void MaskableGraphicOnCanvasHierarchyChanged(MaskableGraphicScript* self)
{
    CallGraphicBase("OnCanvasHierarchyChanged", self);
    if (IsActiveAndEnabled(&self->base.base.base.base))
        RecalculateStencilAndClipping(self);
}

std::span<const DravikClassDefinition> GetMaskableGraphicScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
