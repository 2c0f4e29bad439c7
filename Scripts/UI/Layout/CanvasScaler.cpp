/*
 * Works out a scale factor and a reference pixels-per-unit value for a root canvas and pushes both
 * into the managed Canvas through runtime calls. OnEnable fetches the canvas from the script's own
 * game object and runs Handle at once; Handle is also registered as the managed Update. Handle
 * picks the sizing rule, and its results go through SetScaleFactor and SetReferencePixelsPerUnit,
 * which remember the last value pushed and skip a repeat. Property setters only store settings, so
 * a change reaches the canvas at the next Handle. The tables at the end describe the class, its
 * fields, its methods and its enums to the managed runtime.
 */
#include "Scripts/UI/Layout/CanvasScaler.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/ApplicationScripts.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
using Scaler = CanvasScalerScript;

constexpr const char* kUIModule = "VorlaEngine.UIModule.dll";

// The static local does the lookup by name on the first call and keeps the pointer for the rest of
// the process.
DravikClass* CanvasClass()
{
    static DravikClass* const klass = dravik_class_from_name(dravik_image_loaded(kUIModule), "VorlaEngine", "Canvas");
    return klass;
}

// The lookup by name runs on each call, so callers keep the result in a function-level static and
// pay for it once.
DravikMethod* CanvasMethod(const char* name, int parameters)
{
    return dravik_class_get_method_from_name(CanvasClass(), name, parameters);
}

template<class R>
R Unboxed(DravikObject* boxed)
{
    return *static_cast<R*>(dravik_object_unbox(boxed));
}

// Changes the pointer's type and nothing else. The void* parameter stops the compiler from
// checking it, so pass only pointers to managed objects.
DravikObject* AsObject(void* object)
{
    return static_cast<DravikObject*>(object);
}

// Asks the engine's object comparison instead of testing the pointer, so the answer follows what
// the engine counts as equal to null. It guards the canvas writes and the queries in Handle.
bool CanvasGone(Scaler* self)
{
    return CompareBaseObjects(reinterpret_cast<ObjectScript*>(self->m_Canvas), nullptr);
}

void SetCanvasFloat(Scaler* self, DravikMethod* setter, float value)
{
    // The runtime takes a value-type argument by address. The by-value parameter lives until the
    // call returns, so its address can be handed over.
    void* arguments[] = {&value};
    dravik_runtime_invoke(setter, AsObject(self->m_Canvas), arguments, nullptr);
}

// Pushes the factor to the canvas only if it differs from the last one pushed. This writes the
// canvas, not the m_ScaleFactor setting, which belongs to SetScaleFactorProperty.
void SetScaleFactor(Scaler* self, float factor)
{
    // The float comparison is exact on purpose: it detects a repeat of the same result, not a near
    // match. It also comes first, so an unchanged frame makes no engine call here.
    if (factor == self->m_PrevScaleFactor || CanvasGone(self))
        return;
    static DravikMethod* const setter = CanvasMethod("set_scaleFactor", 1);
    SetCanvasFloat(self, setter, factor);
    // Recorded only after the write. When the canvas is gone the early return leaves the old
    // value, so a factor that was not delivered is not remembered as delivered.
    self->m_PrevScaleFactor = factor;
}

// Follows the same rule as SetScaleFactor but with its own remembered value, so a frame may write
// one of the two and skip the other.
void SetReferencePixelsPerUnit(Scaler* self, float value)
{
    if (value == self->m_PrevReferencePixelsPerUnit || CanvasGone(self))
        return;
    static DravikMethod* const setter = CanvasMethod("set_referencePixelsPerUnit", 1);
    SetCanvasFloat(self, setter, value);
    self->m_PrevReferencePixelsPerUnit = value;
}

// Looks the getter up on the display object's own class and invokes it with no arguments. The
// lookup is repeated on each call, since the getter's name varies.
int32_t DisplayRenderingSize(DravikObject* display, const char* getter)
{
    DravikMethod* method = dravik_class_get_method_from_name(dravik_object_get_class(display), getter, 0);
    return dravik_runtime_invoke_result<int32_t>(method, display, nullptr);
}

// Starts with the main screen's size and replaces it with the rendering size of the canvas's
// target display when that display can be found. The pixel counts are converted to float because
// the factor is worked out from ratios.
Vector2Script ScreenSize(Scaler* self)
{
    Vector2Script screen{static_cast<float>(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_width()")),
                         static_cast<float>(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_height()"))};
    static DravikMethod* const targetDisplay = CanvasMethod("get_targetDisplay", 0);
    const int32_t display = dravik_runtime_invoke_result<int32_t>(targetDisplay, AsObject(self->m_Canvas), nullptr);
    DravikArray* displays = GetDisplayStatics().displays;
    // Index 0 keeps the main screen's size, as does an index beyond the array. With two displays,
    // index 1 reads the second entry, while index 2 falls back to the screen. Testing for a
    // positive index first also makes the later cast to unsigned harmless.
    if (display > 0 && displays != nullptr && display < static_cast<int32_t>(dravik_array_length(displays)))
    {
        // The array call gives the address of the slot, so one more dereference is needed to get
        // the display object itself.
        DravikObject* chosen = *static_cast<DravikObject**>(dravik_array_addr(displays, sizeof(DravikObject*), static_cast<uint32_t>(display)));
        if (chosen != nullptr)
            screen = {static_cast<float>(DisplayRenderingSize(chosen, "get_renderingWidth")),
                      static_cast<float>(DisplayRenderingSize(chosen, "get_renderingHeight"))};
    }
    return screen;
}

// Padding bytes have no defined content, so a padded struct could compare as different with equal
// fields. The six are two floats for each vector plus the match mode and the weight; a new field
// must be counted here too.
static_assert(sizeof(CanvasScalerScreenSizeInputs) == 6 * sizeof(float), "the inputs are compared as bytes");

// The factor is a function of these inputs alone: the same inputs as last
// time give the factor worked out then.
float ScreenSizeFactor(Scaler* self, const CanvasScalerScreenSizeInputs& inputs)
{
    CanvasScalerScreenSizeMemo& memo = self->m_ScreenSizeMemo;
    // The known flag is tested first because the stored inputs mean nothing until a factor has
    // been worked out once.
    if (!memo.known || std::memcmp(&memo.inputs, &inputs, sizeof(inputs)) != 0)
    {
        memo.inputs = inputs;
        memo.factor = CanvasScalerScreenSizeFactor(inputs.screen, inputs.reference, inputs.screenMatchMode, inputs.matchWidthOrHeight);
        memo.known = true;
    }
    return memo.factor;
}

// Here the reference pixels per unit go to the canvas unchanged; only the scale factor depends on
// the screen.
void HandleScaleWithScreenSize(Scaler* self)
{
    // The braces fill CanvasScalerScreenSizeInputs by position, so their order must follow the
    // struct: screen, reference, match mode, weight. The screen size is read on each call, which
    // is how a resized window is noticed.
    SetScaleFactor(self, ScreenSizeFactor(self, {ScreenSize(self), self->m_ReferenceResolution, self->m_ScreenMatchMode, self->m_MatchWidthOrHeight}));
    SetReferencePixelsPerUnit(self, self->m_ReferencePixelsPerUnit);
}

// Makes one canvas unit equal one physical unit. At 96 DPI with points, the factor is 96 / 72 =
// 1.333, and the reference pixels per unit become 72 * 100 / 96 = 75 with the constructor's
// defaults.
void HandleConstantPhysicalSize(Scaler* self)
{
    float dpi = VORLA_INTERNAL_CALL(float, "VorlaEngine.Screen::get_dpi()");
    // A reported density of exactly 0 is taken as unknown. Without the fallback the scale factor
    // would come out as 0.
    if (dpi == 0.0f)
        dpi = self->m_FallbackScreenDPI;
    const float unitsPerInch = CanvasScalerUnitsPerInch(self->m_PhysicalUnit);
    SetScaleFactor(self, dpi / unitsPerInch);
    // Rescales the setting by units per inch over the sprite DPI, so sprites keep their physical
    // size whichever unit is chosen.
    SetReferencePixelsPerUnit(self, unitsPerInch * self->m_ReferencePixelsPerUnit / self->m_DefaultSpriteDPI);
}

// Decides which rule applies and pushes the result. It serves OnEnable and the managed Update and
// Handle entries, so it must stay cheap when nothing has changed.
void Handle(Scaler* self)
{
    // Must come before the queries below, which use the canvas as the target of their calls.
    if (CanvasGone(self))
        return;
    static DravikMethod* const isRoot = CanvasMethod("get_isRootCanvas", 0);
    static DravikMethod* const renderMode = CanvasMethod("get_renderMode", 0);
    // A canvas that is not a root is left untouched: neither value is written.
    if (!dravik_runtime_invoke_result<bool>(isRoot, AsObject(self->m_Canvas), nullptr))
        return;
    // This render mode bypasses m_UiScaleMode altogether: the dynamic pixels per unit become the
    // scale factor, and screen size and density play no part.
    if (dravik_runtime_invoke_result<int32_t>(renderMode, AsObject(self->m_Canvas), nullptr) == 2)
    {
        SetScaleFactor(self, self->m_DynamicPixelsPerUnit);
        SetReferencePixelsPerUnit(self, self->m_ReferencePixelsPerUnit);
        return;
    }
    // The case numbers are the values listed in kScaleModeFields. A value outside them writes
    // nothing, so the canvas keeps what it was last given.
    switch (self->m_UiScaleMode)
    {
        case 0:
            SetScaleFactor(self, self->m_ScaleFactor);
            SetReferencePixelsPerUnit(self, self->m_ReferencePixelsPerUnit);
            break;
        case 1: HandleScaleWithScreenSize(self); break;
        case 2: HandleConstantPhysicalSize(self); break;
        default: break;
    }
}

// Sets the fields that have a default of their own. The others, such as m_UiScaleMode and the
// memo's known flag, keep the value they had when the object was allocated.
void Construct(Scaler* self)
{
    self->m_ReferencePixelsPerUnit = 100.0f;
    self->m_ScaleFactor = 1.0f;
    self->m_ReferenceResolution = {800.0f, 600.0f};
    // Unit 3 is Points in kUnitFields, which CanvasScalerUnitsPerInch turns into 72 per inch.
    self->m_PhysicalUnit = 3;
    self->m_FallbackScreenDPI = 96.0f;
    self->m_DefaultSpriteDPI = 96.0f;
    self->m_DynamicPixelsPerUnit = 1.0f;
    // The remembered values start at the same 1 and 100 that OnDisable writes back. A first result
    // of exactly 1 and 100 therefore makes no call on the canvas.
    self->m_PrevScaleFactor = 1.0f;
    self->m_PrevReferencePixelsPerUnit = 100.0f;
}

// Fetches the canvas anew on each enable, then applies the settings at once instead of waiting for
// the next Update. The fetch must come first, because Handle returns early without a canvas.
void OnEnable(Scaler* self)
{
    self->m_Canvas = reinterpret_cast<BehaviourScript*>(
        GetComponent(GetGameObject(&self->base.base.base.base), dravik_class_get_type_object(CanvasClass())));
    Handle(self);
}

// Puts the canvas back to 1 and 100 through the usual setters, so the remembered values are reset
// too. After a later enable, a factor of 2 differs from the remembered 1 and is pushed again.
void OnDisable(Scaler* self)
{
    SetScaleFactor(self, 1.0f);
    SetReferencePixelsPerUnit(self, 100.0f);
}

// Taking the member pointer as a template argument gives each field a plain function of its own,
// whose address the method table can hold.
template<auto Field>
auto Get(Scaler* self)
{
    return self->*Field;
}

// Stores the value as given, with no limits and no canvas write. Settings that need a limit have
// their own setters below.
template<auto Field, class T>
void Set(Scaler* self, T value)
{
    self->*Field = value;
}

// Keeps the stored factor at 0.01 or more, so 0 and -2 both become 0.01. The limit is the first
// argument of std::max, which returns it when the comparison fails, so a NaN becomes 0.01 as well.
void SetScaleFactorProperty(Scaler* self, float value)
{
    self->m_ScaleFactor = std::max(0.01f, value);
}

// The value is a divisor in HandleConstantPhysicalSize, so the lower limit of 1 keeps that
// division away from zero.
void SetDefaultSpriteDPI(Scaler* self, float value)
{
    self->m_DefaultSpriteDPI = std::max(1.0f, value);
}

// Keeps each component away from zero, with the sign it has (zero counts as positive).
float AwayFromZero(float value)
{
    constexpr float kMinimum = 0.00001f;
    // Both bounds are strict, so exactly plus or minus the minimum passes unchanged. For example,
    // -0.000001 becomes -0.00001, while negative zero compares equal to zero and turns positive.
    if (value > -kMinimum && value < kMinimum)
        return value >= 0.0f ? kMinimum : -kMinimum;
    return value;
}

// Both components are divisors in CanvasScalerScreenSizeFactor, so neither may be stored as zero.
void SetReferenceResolution(Scaler* self, Vector2Script value)
{
    self->m_ReferenceResolution = {AwayFromZero(value.x), AwayFromZero(value.y)};
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// NewSlot starts a new virtual method. The message flags below leave it out, which makes OnEnable
// and OnDisable override the virtuals of the base class.
constexpr uint32_t kProtectedVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;

// A string literal cannot be a template argument, so each text passed to an attribute initializer
// is a named constexpr array.
constexpr char kCanvasName[] = "VorlaEngine.Canvas";
constexpr char kMenu[] = "Layout/Canvas Scaler";
const DravikAttributeDefinition kClassAttributes[] = {
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kCanvasName>},
    {"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 101>},
};
// Each stored setting with its inspector tooltip.
constexpr char kTipUiScaleMode[] = "Determines how UI elements in the Canvas are scaled.";
// The array's name matters: VORLA_SCALER_FIELD builds it by joining kStored to the field's name,
// so a renamed setting needs its array renamed too.
const DravikAttributeDefinition kStoredUiScaleMode[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipUiScaleMode>}};
constexpr char kTipReferencePixelsPerUnit[] = "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.";
const DravikAttributeDefinition kStoredReferencePixelsPerUnit[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipReferencePixelsPerUnit>}};
constexpr char kTipScaleFactor[] = "Scales all UI elements in the Canvas by this factor.";
const DravikAttributeDefinition kStoredScaleFactor[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipScaleFactor>}};
constexpr char kTipReferenceResolution[] = "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.";
const DravikAttributeDefinition kStoredReferenceResolution[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipReferenceResolution>}};
constexpr char kTipScreenMatchMode[] = "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution.";
const DravikAttributeDefinition kStoredScreenMatchMode[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipScreenMatchMode>}};
constexpr char kTipMatchWidthOrHeight[] = "Determines if the scaling is using the width or height as reference, or a mix in between.";
const DravikAttributeDefinition kStoredMatchWidthOrHeight[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipMatchWidthOrHeight>}};
constexpr char kTipPhysicalUnit[] = "The physical unit to specify positions and sizes in.";
const DravikAttributeDefinition kStoredPhysicalUnit[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipPhysicalUnit>}};
constexpr char kTipFallbackScreenDPI[] = "The DPI to assume if the screen DPI is not known.";
const DravikAttributeDefinition kStoredFallbackScreenDPI[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipFallbackScreenDPI>}};
constexpr char kTipDefaultSpriteDPI[] = "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' setting.";
const DravikAttributeDefinition kStoredDefaultSpriteDPI[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipDefaultSpriteDPI>}};
constexpr char kTipDynamicPixelsPerUnit[] = "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.";
const DravikAttributeDefinition kStoredDynamicPixelsPerUnit[] = {{"VorlaEngine.SerializeField"}, {"VorlaEngine.TooltipAttribute", &InitTooltip<kTipDynamicPixelsPerUnit>}};

// Derives the managed name and the attribute array from one word, while the native member is
// passed separately for its offset.
#define VORLA_SCALER_FIELD(name, type, field) {"m_" #name, type, offsetof(Scaler, field), kDravikFieldFamily, kStored##name}
// Ties managed field names to offsets in the native struct, so both sides read the same memory.
// The last three carry runtime state, are not serialized, and have managed names that differ from
// the native ones. The screen-size memo has no entry here.
const DravikFieldDefinition kFields[] = {
    VORLA_SCALER_FIELD(UiScaleMode, "VorlaEngine.UI.CanvasScaler/ScaleMode", m_UiScaleMode),
    VORLA_SCALER_FIELD(ReferencePixelsPerUnit, "System.Single", m_ReferencePixelsPerUnit),
    VORLA_SCALER_FIELD(ScaleFactor, "System.Single", m_ScaleFactor),
    VORLA_SCALER_FIELD(ReferenceResolution, "VorlaEngine.Vector2", m_ReferenceResolution),
    VORLA_SCALER_FIELD(ScreenMatchMode, "VorlaEngine.UI.CanvasScaler/ScreenMatchMode", m_ScreenMatchMode),
    VORLA_SCALER_FIELD(MatchWidthOrHeight, "System.Single", m_MatchWidthOrHeight),
    VORLA_SCALER_FIELD(PhysicalUnit, "VorlaEngine.UI.CanvasScaler/Unit", m_PhysicalUnit),
    VORLA_SCALER_FIELD(FallbackScreenDPI, "System.Single", m_FallbackScreenDPI),
    VORLA_SCALER_FIELD(DefaultSpriteDPI, "System.Single", m_DefaultSpriteDPI),
    VORLA_SCALER_FIELD(DynamicPixelsPerUnit, "System.Single", m_DynamicPixelsPerUnit),
    {"m_TargetCanvas", "VorlaEngine.Canvas", offsetof(Scaler, m_Canvas), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_LastScaleFactor", "System.Single", offsetof(Scaler, m_PrevScaleFactor), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_LastReferencePixelsPerUnit", "System.Single", offsetof(Scaler, m_PrevReferencePixelsPerUnit),
     kDravikFieldPrivate | kDravikFieldNotSerialized},
};
#undef VORLA_SCALER_FIELD

#define VORLA_SCALER_GETTER(name, type, field) {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&Get<&Scaler::field>>}
// The C++ type must match what the managed caller passes; the enum properties use int32_t, the
// type under those enums.
#define VORLA_SCALER_SETTER(name, type, Type, field) {"set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&Set<&Scaler::field, Type>>}
// Binds managed names and signatures to native functions through thunks. Three setters are written
// out instead of using the macro because they limit their value before storing it.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    VORLA_SCALER_GETTER("uiScaleMode", "VorlaEngine.UI.CanvasScaler/ScaleMode", m_UiScaleMode),
    VORLA_SCALER_SETTER("uiScaleMode", "VorlaEngine.UI.CanvasScaler/ScaleMode", int32_t, m_UiScaleMode),
    VORLA_SCALER_GETTER("referencePixelsPerUnit", "System.Single", m_ReferencePixelsPerUnit),
    VORLA_SCALER_SETTER("referencePixelsPerUnit", "System.Single", float, m_ReferencePixelsPerUnit),
    VORLA_SCALER_GETTER("scaleFactor", "System.Single", m_ScaleFactor),
    {"set_scaleFactor", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetScaleFactorProperty>},
    VORLA_SCALER_GETTER("referenceResolution", "VorlaEngine.Vector2", m_ReferenceResolution),
    {"set_referenceResolution", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&SetReferenceResolution>},
    VORLA_SCALER_GETTER("screenMatchMode", "VorlaEngine.UI.CanvasScaler/ScreenMatchMode", m_ScreenMatchMode),
    VORLA_SCALER_SETTER("screenMatchMode", "VorlaEngine.UI.CanvasScaler/ScreenMatchMode", int32_t, m_ScreenMatchMode),
    VORLA_SCALER_GETTER("matchWidthOrHeight", "System.Single", m_MatchWidthOrHeight),
    VORLA_SCALER_SETTER("matchWidthOrHeight", "System.Single", float, m_MatchWidthOrHeight),
    VORLA_SCALER_GETTER("physicalUnit", "VorlaEngine.UI.CanvasScaler/Unit", m_PhysicalUnit),
    VORLA_SCALER_SETTER("physicalUnit", "VorlaEngine.UI.CanvasScaler/Unit", int32_t, m_PhysicalUnit),
    VORLA_SCALER_GETTER("fallbackScreenDPI", "System.Single", m_FallbackScreenDPI),
    VORLA_SCALER_SETTER("fallbackScreenDPI", "System.Single", float, m_FallbackScreenDPI),
    VORLA_SCALER_GETTER("defaultSpriteDPI", "System.Single", m_DefaultSpriteDPI),
    {"set_defaultSpriteDPI", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetDefaultSpriteDPI>},
    VORLA_SCALER_GETTER("dynamicPixelsPerUnit", "System.Single", m_DynamicPixelsPerUnit),
    VORLA_SCALER_SETTER("dynamicPixelsPerUnit", "System.Single", float, m_DynamicPixelsPerUnit),
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"Update", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Handle>},
    {"Handle", "System.Void", "", kProtectedVirtual, DravikInstanceThunkFor<&Handle>},
    {"SetScaleFactor", "System.Void", "System.Single", kDravikMethodFamily, DravikInstanceThunkFor<&SetScaleFactor>},
    {"SetReferencePixelsPerUnit", "System.Void", "System.Single", kDravikMethodFamily, DravikInstanceThunkFor<&SetReferencePixelsPerUnit>},
};
#undef VORLA_SCALER_GETTER
#undef VORLA_SCALER_SETTER

// These values are the cases that Handle switches on, so a change in one place needs the same
// change in the other.
const DravikFieldDefinition kScaleModeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/ScaleMode", "ConstantPixelSize", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/ScaleMode", "ScaleWithScreenSize", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/ScaleMode", "ConstantPhysicalSize", 2),
};
const DravikFieldDefinition kMatchModeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/ScreenMatchMode", "MatchWidthOrHeight", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/ScreenMatchMode", "Expand", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/ScreenMatchMode", "Shrink", 2),
};
// The numbers select the cases in CanvasScalerUnitsPerInch.
const DravikFieldDefinition kUnitFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/Unit", "Centimeters", 0), VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/Unit", "Millimeters", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/Unit", "Inches", 2),      VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/Unit", "Points", 3),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.CanvasScaler/Unit", "Picas", 4),
};
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;

// The scaler's entry uses the full native size, which includes the memo that the field table
// leaves out. The enums are nested in CanvasScaler and stored as System.Int32.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "CanvasScaler", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(Scaler), kFields, kMethods, kClassAttributes},
    {kUINamespace, "ScaleMode", "System.Enum", kNestedEnum, 0, kScaleModeFields, {}, {}, {}, "VorlaEngine.UI.CanvasScaler", 0, "System.Int32"},
    {kUINamespace, "ScreenMatchMode", "System.Enum", kNestedEnum, 0, kMatchModeFields, {}, {}, {}, "VorlaEngine.UI.CanvasScaler", 0,
     "System.Int32"},
    {kUINamespace, "Unit", "System.Enum", kNestedEnum, 0, kUnitFields, {}, {}, {}, "VorlaEngine.UI.CanvasScaler", 0, "System.Int32"},
};
} // namespace

// Compares the screen with the reference per axis and merges the two ratios into one factor. Both
// reference components must be non-zero, which SetReferenceResolution ensures for values set
// through the property.
float CanvasScalerScreenSizeFactor(Vector2Script screen, Vector2Script reference, int32_t screenMatchMode, float matchWidthOrHeight)
{
    switch (screenMatchMode)
    {
        case 0:
        {
            // Blending in log space lets opposite ratios cancel. For a 1600x300 screen against
            // 800x600 the logs are 1 and -1; a weight of 0.5 gives 0 and so a factor of 1, where a
            // plain average of 2 and 0.5 would give 1.25.
            const float logWidth = std::log2(screen.x / reference.x);
            const float logHeight = std::log2(screen.y / reference.y);
            // Weight 0 follows the width alone and 1 the height alone; clamping stops a stored
            // value outside that range from extrapolating.
            const float weight = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            return std::pow(2.0f, logWidth + (logHeight - logWidth) * weight);
        }
        // The smaller ratio leaves the canvas at least as large as the reference on both axes. A
        // 1600x600 screen against 800x600 gives 1, so the canvas measures 1600x600 units.
        case 1: return std::min(screen.x / reference.x, screen.y / reference.y);
        // The larger ratio keeps the canvas within the reference on both axes. The same screen
        // gives 2, so the canvas measures 800x300 units.
        case 2: return std::max(screen.x / reference.x, screen.y / reference.y);
        default: return 0.0f;
    }
}

// No case returns 0, which matters because HandleConstantPhysicalSize divides by the result.
float CanvasScalerUnitsPerInch(int32_t physicalUnit)
{
    switch (physicalUnit)
    {
        case 0: return 2.54f;
        case 1: return 25.4f;
        case 2: return 1.0f;
        case 3: return 72.0f;
        case 4: return 6.0f;
        default: return 1.0f;
    }
}

// The span views a constant array with static storage, so it stays valid after the call.
std::span<const DravikClassDefinition> GetCanvasScalerScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
