/*
 * Makes a graphic clip its children by means of the stencil buffer, and limits pointer hits to the
 * mask's rectangle. GetModifiedMaterialBody does the central work: from the nesting depth it
 * derives one material that writes the mask's stencil bit and a second, the pop material, that
 * takes it away again after the children. Both materials are held in the MaskScript and released
 * when they are replaced or in OnDisable. OnEnable and OnDisable also switch the renderer's pop
 * instruction and announce the stencil change. MaskEnabled and MaskGetModifiedMaterial dispatch
 * virtually, so native callers reach script overrides, while the functions ending in Body are the
 * default implementations.
 */
#include "Scripts/UI/Core/Mask.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/RectTransformUtilityScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Core/MaskUtilities.h"
#include "Scripts/UI/Core/StencilMaterial.h"
#include "Scripts/UI/Layout/LayoutRebuilder.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// Stencil bits of the surfaces: one per nesting level.
constexpr int32_t kMaxStencilDepth = 8;

ComponentScript* ComponentOf(MaskScript* self)
{
    return &self->base.base.base.base;
}

bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

DravikClass* MaskClass()
{
    static DravikClass* const klass = UIClass("Mask");
    return klass;
}

// Fetched on demand and fetched again if IsNull reports the cached transform as null.
RectTransformScript* MaskRectTransform(MaskScript* self)
{
    if (IsNull(self->m_RectTransform))
        self->m_RectTransform = AsRectTransform(GetTransform(ComponentOf(self)));
    return self->m_RectTransform;
}

bool GetShowMaskGraphic(MaskScript* self)
{
    return self->m_ShowMaskGraphic;
}

// The flag is read when the mask material is built, so a change has to mark the graphic's material
// dirty to become visible. Setting the current value again returns early and causes no rebuild.
void SetShowMaskGraphicBody(MaskScript* self, bool value)
{
    if (self->m_ShowMaskGraphic == value)
        return;
    self->m_ShowMaskGraphic = value;
    if (GraphicScript* graphic = MaskGraphic(self); !IsNull(graphic))
        GraphicSetMaterialDirty(graphic);
}

// Default answer of the virtual MaskEnabled: masking needs both an active component and a graphic,
// because it is the graphic that draws the stencil shape.
bool MaskEnabledBody(MaskScript* self)
{
    return IsActive(&self->base) && !IsNull(MaskGraphic(self));
}

void Construct(MaskScript* self)
{
    self->m_ShowMaskGraphic = true;
}

// Default body of OnSiblingGraphicEnabledDisabled, registered so that the virtual method exists
// for scripts to call or override.
void Nothing(MaskScript*) {}

// A disabled mask filters nothing and accepts every point. An enabled one tests just its
// rectangle, not the drawn shape, so a point over a transparent corner of the graphic is still
// accepted.
bool IsRaycastLocationValidBody(MaskScript* self, Vector2Script screenPoint, CameraScript* eventCamera)
{
    if (!IsActiveAndEnabled(&self->base.base.base))
        return true;
    return RectTransformUtilityRectangleContainsScreenPoint(MaskRectTransform(self), screenPoint, eventCamera);
}

ComponentScript* GraphicRenderer(MaskScript* self)
{
    return GraphicCanvasRenderer(MaskGraphic(self));
}

// Returns the material the graphic should draw with and sets the renderer's pop material as a side
// effect. When the mask is off or nested too deeply, the base material is returned unchanged, and
// materials from an earlier call stay held until a later call or OnDisable releases them.
ObjectScript* GetModifiedMaterialBody(MaskScript* self, ObjectScript* baseMaterial)
{
    if (!MaskEnabled(self))
        return baseMaterial;
    TransformScript* transform = GetTransform(ComponentOf(self));
    const int32_t depth = MaskUtilitiesGetStencilDepth(transform, MaskUtilitiesFindRootSortOverrideCanvas(transform));
    // Depth counts from 0, so 7 is the deepest usable level, with bit 1 << 7 = 128. Depth 8 would
    // need 256, which does not fit into 8 stencil bits.
    if (depth >= kMaxStencilDepth)
    {
        DebugLogText(kScriptLogError, "Masks are nested deeper than the 8 stencil levels one sort-overriding canvas has; this one does not mask",
                     &GetGameObject(ComponentOf(self))->base);
        return baseMaterial;
    }
    // A hidden mask graphic is still drawn, but without colour, since the draw is what writes the
    // stencil.
    const int32_t colorMask = self->m_ShowMaskGraphic ? kColorWriteAll : kColorWriteNone;
    ObjectScript* pop = nullptr;
    // The outermost mask has no parent to respect, so it writes 1 wherever it draws, and its pop
    // material sets those pixels back to zero.
    if (depth == 0)
    {
        ObjectScript* mask = StencilMaterialAdd(baseMaterial, 1, kStencilOpReplace, kCompareAlways, colorMask);
        // The new material is requested before the old one is released, so a request that resolves
        // to the same material never lets go of it in between. Keep this order.
        StencilMaterialRemove(self->m_MaskMaterial);
        self->m_MaskMaterial = mask;
        pop = StencilMaterialAdd(baseMaterial, 1, kStencilOpZero, kCompareAlways, kColorWriteNone);
    }
    else
    {
        // A nested mask draws only where all its parents did, then adds its own bit. At depth 2
        // the bit is 4: pixels whose low two bits equal 3 are set to 7.
        const int32_t bit = 1 << depth;
        ObjectScript* mask = StencilMaterialAdd(baseMaterial, bit | (bit - 1), kStencilOpReplace, kCompareEqual, colorMask, bit - 1, bit | (bit - 1));
        StencilMaterialRemove(self->m_MaskMaterial);
        self->m_MaskMaterial = mask;
        RendererSetHasPopInstruction(GraphicRenderer(self), true);
        // Undoes the step above: the comparison again looks at the parents' bits alone, so 7
        // matches 3 under read mask 3, and writing 3 through write mask 7 clears this mask's bit
        // and keeps the parents'.
        pop = StencilMaterialAdd(baseMaterial, bit - 1, kStencilOpReplace, kCompareEqual, kColorWriteNone, bit - 1, bit | (bit - 1));
    }
    StencilMaterialRemove(self->m_UnmaskMaterial);
    self->m_UnmaskMaterial = pop;
    ComponentScript* renderer = GraphicRenderer(self);
    RendererSetPopMaterialCount(renderer, 1);
    RendererSetPopMaterial(renderer, self->m_UnmaskMaterial, 0);
    return self->m_MaskMaterial;
}

// Tells the renderer to expect a pop step and marks the material dirty so that it is rebuilt with
// stencil settings. The notification is sent even without a graphic.
void OnEnable(MaskScript* self)
{
    if (GraphicScript* graphic = MaskGraphic(self); !IsNull(graphic))
    {
        RendererSetHasPopInstruction(GraphicCanvasRenderer(graphic), true);
        GraphicSetMaterialDirty(graphic);
    }
    MaskUtilitiesNotifyStencilStateChanged(ComponentOf(self));
}

// Reverses OnEnable and gives up both stencil materials. The fields are set to null after the
// release, so that a later GetModifiedMaterialBody does not release the same materials a second
// time.
void OnDisable(MaskScript* self)
{
    if (GraphicScript* graphic = MaskGraphic(self); !IsNull(graphic))
    {
        GraphicSetMaterialDirty(graphic);
        ComponentScript* renderer = GraphicCanvasRenderer(graphic);
        RendererSetHasPopInstruction(renderer, false);
        RendererSetPopMaterialCount(renderer, 0);
    }
    StencilMaterialRemove(self->m_MaskMaterial);
    self->m_MaskMaterial = nullptr;
    StencilMaterialRemove(self->m_UnmaskMaterial);
    self->m_UnmaskMaterial = nullptr;
    MaskUtilitiesNotifyStencilStateChanged(ComponentOf(self));
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// The new-slot flag starts a virtual method of this class. kMessageOverride below lacks it, so
// OnEnable and OnDisable take over the inherited slots.
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;

constexpr char kFormerShowGraphic[] = "m_ShowGraphic";
// The attribute table stores a plain function pointer with no room for an argument, so the name is
// passed as a template parameter and each name gets a function of its own.
template<const char* Name>
void FormerName(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(Name);
}
const DravikAttributeDefinition kShowMaskGraphicAttributes[] = {
    {"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &FormerName<kFormerShowGraphic>},
    {"VorlaEngine.SerializeField"},
};
// Of these fields only m_ShowMaskGraphic is saved with the component. The others are caches or
// materials built at run time and are marked as not serialized.
const DravikFieldDefinition kMaskFields[] = {
    {"m_RectTransform", "VorlaEngine.RectTransform", offsetof(MaskScript, m_RectTransform), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_ShowMaskGraphic", "System.Boolean", offsetof(MaskScript, m_ShowMaskGraphic), kDravikFieldPrivate, kShowMaskGraphicAttributes},
    {"m_Graphic", "VorlaEngine.UI.Graphic", offsetof(MaskScript, m_Graphic), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_MaskMaterial", "VorlaEngine.Material", offsetof(MaskScript, m_MaskMaterial), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_UnmaskMaterial", "VorlaEngine.Material", offsetof(MaskScript, m_UnmaskMaterial), kDravikFieldPrivate | kDravikFieldNotSerialized},
};
const DravikMethodDefinition kMaskMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&MaskRectTransform>},
    {"get_showMaskGraphic", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetShowMaskGraphic>},
    {"set_showMaskGraphic", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetShowMaskGraphicBody>},
    {"get_graphic", "VorlaEngine.UI.Graphic", "", kAccessor, DravikInstanceThunkFor<&MaskGraphic>},
    {"MaskEnabled", "System.Boolean", "", kVirtual, DravikInstanceThunkFor<&MaskEnabledBody>},
    {"OnSiblingGraphicEnabledDisabled", "System.Void", "", kVirtual, DravikInstanceThunkFor<&Nothing>},
    {"IsRaycastLocationValid", "System.Boolean", "VorlaEngine.Vector2,VorlaEngine.Camera", kVirtual,
     DravikInstanceThunkFor<&IsRaycastLocationValidBody>},
    {"GetModifiedMaterial", "VorlaEngine.Material", "VorlaEngine.Material", kVirtual, DravikInstanceThunkFor<&GetModifiedMaterialBody>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
};
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
constexpr char kMenu[] = "UI/Mask";
const DravikAttributeDefinition kMaskAttributes[] = {
    {"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 13>},
    {"VorlaEngine.ExecuteInEditMode"},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
    {"VorlaEngine.DisallowMultipleComponent"},
};
// The two interfaces are met by IsRaycastLocationValid and GetModifiedMaterial in kMaskMethods, so
// their names and signatures there must not drift from what the interfaces declare.
const char* const kMaskInterfaces[] = {"VorlaEngine.ICanvasRaycastFilter", "VorlaEngine.UI.IMaterialModifier"};

const DravikClassDefinition kClasses[] = {
    {kUINamespace, "Mask", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(MaskScript), kMaskFields, kMaskMethods, kMaskAttributes,
     kMaskInterfaces},
};
} // namespace

// Looks up the graphic on the same object and caches it. Returns null when there is none, so
// callers test the result with IsNull before using it.
GraphicScript* MaskGraphic(MaskScript* mask)
{
    if (IsNull(mask->m_Graphic))
        mask->m_Graphic = reinterpret_cast<GraphicScript*>(GetComponentFastPath(ComponentOf(mask), ScriptTypeOf<GraphicScript>()));
    return mask->m_Graphic;
}

// Entry point for native code. It invokes the managed virtual method, so a subclass that overrides
// MaskEnabled decides the answer; calling MaskEnabledBody directly would bypass it.
bool MaskEnabled(MaskScript* mask)
{
    static DravikMethod* const method = dravik_class_get_method_from_name(MaskClass(), "MaskEnabled", 0);
    return UnboxBool(CallVirtual(method, &mask->base.base.base.base.base.header));
}

// The property is not virtual, so the body is called directly without a runtime invoke.
void MaskSetShowMaskGraphic(MaskScript* mask, bool value)
{
    SetShowMaskGraphicBody(mask, value);
}

ObjectScript* MaskGetModifiedMaterial(MaskScript* mask, ObjectScript* baseMaterial)
{
    static DravikMethod* const method = dravik_class_get_method_from_name(MaskClass(), "GetModifiedMaterial", 1);
    // A material is a reference, so the object pointer itself goes into the argument array and not
    // its address.
    void* params[] = {baseMaterial};
    return reinterpret_cast<ObjectScript*>(CallVirtual(method, &mask->base.base.base.base.base.header, params));
}

std::span<const DravikClassDefinition> GetMaskScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
