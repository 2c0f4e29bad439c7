/*
 * Implements a component that keeps a text's rectangle, pivot, anchor preset and margins, and
 * exposes it to managed scripts. A setter that finds a change stores the value and goes through
 * Changed, which raises the changed flag, recomputes the local corners, writes pivot and size to
 * the rect transform, and passes the margins to the text. Changes also arrive the other way, when
 * the rect transform reports new dimensions and the container takes over its size and pivot. Pivot
 * and anchor preset are derived from each other on every set. The tables at the end bind these
 * functions and fields to their managed names.
 */
#include "Scripts/RichText/Text/TextContainer.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/AttributeScripts.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Layout/LayoutRects.h"

#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using Self = TextContainerScript;

// A rect transform reporting this size is not copied into the container by
// OnRectTransformDimensionsChange.
constexpr Vector2Script kDefaultSize{100.0f, 100.0f};

// Pivot of each anchor, in the anchors' order.
constexpr Vector2Script kAnchorPivots[] = {
    {0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}, {0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f},
};

ComponentScript* AsComponent(Self* self) { return reinterpret_cast<ComponentScript*>(self); }
DravikObject* AsObject(void* object) { return static_cast<DravikObject*>(object); }
bool IsNull(void* object) { return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr); }

// The math library's Vector2 equality: with z 0 the squared distance is the
// same sum, held against the same epsilon.
bool SameVector2(Vector2Script a, Vector2Script b)
{
    return Vector3Equality({a.x, a.y, 0.0f}, {b.x, b.y, 0.0f});
}

// Exact comparison, unlike SameVector2, so even a tiny difference counts as a change. A NaN in any
// member never compares equal, so such a rectangle counts as changed on each set.
bool SameRect(const RectScript& a, const RectScript& b)
{
    return a.m_XMin == b.m_XMin && a.m_YMin == b.m_YMin && a.m_Width == b.m_Width && a.m_Height == b.m_Height;
}

// Searches again while the cached text is missing or destroyed, so a text added later is picked up
// on the next call. Callers get a live component or a plain nullptr.
ScrivaneScript* CachedText(Self* self)
{
    if (IsNull(self->m_textComponent))
        self->m_textComponent = GetComponent<ScrivaneScript>(AsComponent(self));
    return IsNull(self->m_textComponent) ? nullptr : self->m_textComponent;
}

// Only reads the cache and never searches. Until GetRectTransform or
// OnRectTransformDimensionsChange has filled it, pivot and size are not written to the rect
// transform.
RectTransformScript* CachedRectTransform(Self* self)
{
    return IsNull(self->m_rectTransform) ? nullptr : self->m_rectTransform;
}

// Guarantees room for the four writes in UpdateCorners, replacing a missing or short array. The
// pointer leads into the managed array itself.
Vector3Script* Corners(Self* self)
{
    if (self->m_corners == nullptr || dravik_array_length(self->m_corners) < 4)
        self->m_corners = dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
    return dravik_array_data<Vector3Script>(self->m_corners);
}

void SetRectTransformPivot(RectTransformScript* rect, Vector2Script pivot)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.RectTransform::INTERNAL_set_pivot(VorlaEngine.Vector2&)", AsObject(rect), &pivot);
}

// Raises the flag by hand, so that code polling the transform notices the container's change.
void MarkTransformChanged(RectTransformScript* rect)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::set_hasChanged(System.Boolean)", AsObject(rect), true);
}

// Corners are measured from the pivot, which sits at the origin, in the order bottom left, top
// left, top right, bottom right. A 200 x 100 rectangle with pivot (0.5, 0.5) gives (-100, -50),
// (-100, 50), (100, 50), (100, -50); with pivot (0, 1) it spans x 0 to 200 and y -100 to 0.
void UpdateCorners(Self* self)
{
    const float w = self->m_rect.m_Width;
    const float h = self->m_rect.m_Height;
    const float px = self->m_pivot.x;
    const float py = self->m_pivot.y;
    Vector3Script* corners = Corners(self);
    corners[0] = {-px * w, -py * h, 0.0f};
    corners[1] = {-px * w, (1.0f - py) * h, 0.0f};
    corners[2] = {(1.0f - px) * w, (1.0f - py) * h, 0.0f};
    corners[3] = {(1.0f - px) * w, -py * h, 0.0f};
    if (RectTransformScript* rect = CachedRectTransform(self))
        SetRectTransformPivot(rect, self->m_pivot);
}

// The one place where container state flows outward. Both targets are optional: without a cached
// rect transform or a text, that step is skipped and the rest still runs.
void OnContainerChanged(Self* self)
{
    UpdateCorners(self);
    if (RectTransformScript* rect = CachedRectTransform(self))
    {
        // Written as the size delta, the same quantity OnRectTransformDimensionsChange reads back,
        // so both directions speak of one value.
        UIScripts::RectSetSizeDelta(rect, {self->m_rect.m_Width, self->m_rect.m_Height});
        MarkTransformChanged(rect);
    }
    if (ScrivaneScript* text = CachedText(self))
    {
        UIScripts::GraphicSetVerticesDirty(&text->base.base.base);
        // The setter is called by name and receives the address of this local copy, not of the
        // container's own field.
        Vector4Script margins = self->m_margins;
        TextSetProperty(&text->base, "set_margin", &margins);
    }
}

// The flag is raised before the work starts. Nothing here lowers it again; that is left to whoever
// calls SetHasChanged.
void Changed(Self* self)
{
    self->m_hasChanged = true;
    OnContainerChanged(self);
}

// Sets its fields before calling the base constructor, the order in which C# runs field
// initialisers. Both corner arrays exist from then on, so their getters have something to return
// before the first update.
void Construct(Self* self)
{
    self->m_anchorPosition = kAnchorMiddle;
    self->m_corners = dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
    self->m_worldCorners = dravik_array_new(ScriptClassOf<Vector3Script>(), 4);
    UIScripts::CallBase(TextContainerClass(), ".ctor", self);
}

// ---- properties ----

bool GetHasChanged(Self* self) { return self->m_hasChanged; }
void SetHasChanged(Self* self, bool value) { self->m_hasChanged = value; }

Vector2Script GetPivotOf(Self* self) { return self->m_pivot; }

// The preset follows the pivot: (0.5, 1) selects Top, while (0.3, 0.7) matches none and selects
// Custom. The field is written directly because SetAnchor would derive a pivot in turn and
// overwrite this one.
void SetPivot(Self* self, Vector2Script value)
{
    if (SameVector2(self->m_pivot, value))
        return;
    self->m_pivot = value;
    self->m_anchorPosition = TextContainerGetAnchorPosition(value);
    Changed(self);
}

int32_t GetAnchor(Self* self) { return self->m_anchorPosition; }

// The counterpart of SetPivot: the preset decides the pivot, so setting Right moves it to (1,
// 0.5). Setting the current preset again returns early and leaves the pivot alone.
void SetAnchor(Self* self, int32_t value)
{
    if (self->m_anchorPosition == value)
        return;
    self->m_anchorPosition = value;
    self->m_pivot = TextContainerGetPivot(value);
    Changed(self);
}

RectScript GetRect(Self* self) { return self->m_rect; }

// Replaces position and size together but leaves the default-width and default-height flags as
// they are, unlike SetSize.
void SetRect(Self* self, RectScript value)
{
    if (SameRect(self->m_rect, value))
        return;
    self->m_rect = value;
    Changed(self);
}

Vector2Script GetSize(Self* self) { return {self->m_rect.m_Width, self->m_rect.m_Height}; }

// Changes width and height only; the rectangle's position stays. An equal size returns before the
// default flags are cleared, so they drop only on a real change.
void SetSize(Self* self, Vector2Script value)
{
    if (SameVector2(GetSize(self), value))
        return;
    self->m_rect.m_Width = value.x;
    self->m_rect.m_Height = value.y;
    self->m_isDefaultWidth = false;
    self->m_isDefaultHeight = false;
    Changed(self);
}

float GetWidth(Self* self) { return self->m_rect.m_Width; }

// No comparison: the same width again still dirties the text.
void SetWidth(Self* self, float value)
{
    self->m_rect.m_Width = value;
    self->m_isDefaultWidth = false;
    Changed(self);
}

float GetHeight(Self* self) { return self->m_rect.m_Height; }

// Like SetWidth, it reports a change even for an equal value, and it clears the default flag of
// its own dimension only.
void SetHeight(Self* self, float value)
{
    self->m_rect.m_Height = value;
    self->m_isDefaultHeight = false;
    Changed(self);
}

bool GetIsDefaultWidth(Self* self) { return self->m_isDefaultWidth; }
bool GetIsDefaultHeight(Self* self) { return self->m_isDefaultHeight; }
bool GetIsAutoFitting(Self* self) { return self->m_isAutoFitting; }
void SetIsAutoFitting(Self* self, bool value) { self->m_isAutoFitting = value; }
// Hands out the live array, not a copy: UpdateCorners rewrites it in place, so a caller holding on
// to it sees later values.
DravikArray* GetCorners(Self* self) { return self->m_corners; }
DravikArray* GetWorldCorners(Self* self) { return self->m_worldCorners; }
Vector4Script GetMargins(Self* self) { return self->m_margins; }

// Compared with the engine's Vector4 equality, so setting the current margins again does not dirty
// the text.
void SetMargins(Self* self, Vector4Script value)
{
    if (Vector4Equality(self->m_margins, value))
        return;
    self->m_margins = value;
    Changed(self);
}

// Fills the cache that CachedRectTransform reads, so calling this getter also lets later changes
// reach the rect transform. The result can still be null if the object has no such component.
RectTransformScript* GetRectTransform(Self* self)
{
    if (IsNull(self->m_rectTransform))
        self->m_rectTransform = GetComponent<RectTransformScript>(AsComponent(self));
    return self->m_rectTransform;
}

// ---- engine messages ----

void Awake(Self* self)
{
    // The warning text comes in two halves with the object's name between them. The component is
    // passed along as the log's context object.
    const std::string name = UIScripts::ObjectName(GetGameObject(AsComponent(self)));
    const std::string message = kTextContainerAwakeWarning[0] + name + kTextContainerAwakeWarning[1];
    DebugLogText(kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(self));
}

// Pushes the stored state out again without raising m_hasChanged, since no value has changed.
void OnEnable(Self* self) { OnContainerChanged(self); }

// Nothing is torn down; the cached references and the stored values remain for the next OnEnable.
void OnDisable(Self*) {}

void OnRectTransformDimensionsChange(Self* self)
{
    // Fetched afresh instead of taken from the cache, and added to the game object when absent.
    RectTransformScript* rect = GetComponent<RectTransformScript>(AsComponent(self));
    if (IsNull(rect))
        rect = AddComponent<RectTransformScript>(GetGameObject(AsComponent(self)));
    // Cached before the setters below run, because the updates they trigger find the rect
    // transform only through this field.
    self->m_rectTransform = rect;
    // Setting the size or pivot moves the rect, which sends this message
    // again; the rect then agrees with the container and nothing recurses.
    if (!IsNull(rect))
    {
        // A size delta of (200, 50) is taken over and clears both default flags, while (100, 100)
        // leaves the container's size and flags untouched.
        const Vector2Script sizeDelta = RectTransformGetSizeDelta(rect);
        if (!SameVector2(sizeDelta, kDefaultSize))
            SetSize(self, sizeDelta);
        SetPivot(self, UIScripts::RectTransformPivot(rect));
    }
    // Runs even when both setters returned early, so each such message marks the container changed
    // and refreshes corners and text.
    Changed(self);
}

// These two wrappers give the static thunks plain signatures, with the anchor passed as a 32-bit
// integer to match the Int32 storage the enum is declared with below.
int32_t GetAnchorPositionManaged(Vector2Script pivot) { return TextContainerGetAnchorPosition(pivot); }
Vector2Script GetPivotManaged(int32_t anchor) { return TextContainerGetPivot(anchor); }

// The special-name flag marks a method as a property accessor instead of an ordinary method.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kMessageOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodHideBySig;
// For state that is rebuilt at run time: flags, corner arrays and cached components are not saved
// with the object.
constexpr uint32_t kNotStored = kDravikFieldPrivate | kDravikFieldNotSerialized;
// Attached to the private fields that are saved: pivot, anchor preset, rectangle and margins.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

// Named arrays with static storage, because a string literal can't be given directly as the
// pointer template argument the initialisers below take.
constexpr char kRectTransformName[] = "VorlaEngine.RectTransform";
constexpr char kMenu[] = "Layout/Text Container";
const DravikAttributeDefinition kClassAttributes[] = {
    {"VorlaEngine.ExecuteInEditMode"},
    {"VorlaEngine.RequireComponent", &InitRequireComponent<kRectTransformName>},
    {"VorlaEngine.AddComponentMenu", &UIScripts::InitAddComponentMenu<kMenu, 0>},
};

// The full managed name, used in field types and method signatures. It has to agree with the
// namespace and name under which the enum is declared in kClasses.
constexpr const char* kAnchorsType = "Scrivo.TextContainerAnchors";

// Each entry ties a managed field to a native member by its offset, so changing a member's type in
// the struct means changing the type name here as well.
const DravikFieldDefinition kFields[] = {
    {"m_hasChanged", "System.Boolean", offsetof(Self, m_hasChanged), kNotStored},
    {"m_pivot", "VorlaEngine.Vector2", offsetof(Self, m_pivot), kDravikFieldPrivate, kStored},
    {"m_anchorPosition", kAnchorsType, offsetof(Self, m_anchorPosition), kDravikFieldPrivate, kStored},
    {"m_rect", "VorlaEngine.Rect", offsetof(Self, m_rect), kDravikFieldPrivate, kStored},
    {"m_isDefaultWidth", "System.Boolean", offsetof(Self, m_isDefaultWidth), kNotStored},
    {"m_isDefaultHeight", "System.Boolean", offsetof(Self, m_isDefaultHeight), kNotStored},
    {"m_isAutoFitting", "System.Boolean", offsetof(Self, m_isAutoFitting), kNotStored},
    {"m_corners", "VorlaEngine.Vector3[]", offsetof(Self, m_corners), kNotStored},
    {"m_worldCorners", "VorlaEngine.Vector3[]", offsetof(Self, m_worldCorners), kNotStored},
    {"m_margins", "VorlaEngine.Vector4", offsetof(Self, m_margins), kDravikFieldPrivate, kStored},
    {"m_rectTransform", "VorlaEngine.RectTransform", offsetof(Self, m_rectTransform), kNotStored},
    {"m_textComponent", "Scrivo.Scrivane", offsetof(Self, m_textComponent), kNotStored},
};

// The return and parameter type names describe the bound function's signature, so the two must be
// changed together. Instance thunks bind functions that take the object first, while the two
// static methods use the plain thunk. The default-size flags have getters only, so scripts can't
// set them through a property.
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_hasChanged", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetHasChanged>},
    {"set_hasChanged", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetHasChanged>},
    {"get_pivot", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&GetPivotOf>},
    {"set_pivot", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&SetPivot>},
    {"get_anchorPosition", kAnchorsType, "", kAccessor, DravikInstanceThunkFor<&GetAnchor>},
    {"set_anchorPosition", "System.Void", kAnchorsType, kAccessor, DravikInstanceThunkFor<&SetAnchor>},
    {"get_rect", "VorlaEngine.Rect", "", kAccessor, DravikInstanceThunkFor<&GetRect>},
    {"set_rect", "System.Void", "VorlaEngine.Rect", kAccessor, DravikInstanceThunkFor<&SetRect>},
    {"get_size", "VorlaEngine.Vector2", "", kAccessor, DravikInstanceThunkFor<&GetSize>},
    {"set_size", "System.Void", "VorlaEngine.Vector2", kAccessor, DravikInstanceThunkFor<&SetSize>},
    {"get_width", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetWidth>},
    {"set_width", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetWidth>},
    {"get_height", "System.Single", "", kAccessor, DravikInstanceThunkFor<&GetHeight>},
    {"set_height", "System.Void", "System.Single", kAccessor, DravikInstanceThunkFor<&SetHeight>},
    {"get_isDefaultWidth", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsDefaultWidth>},
    {"get_isDefaultHeight", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsDefaultHeight>},
    {"get_isAutoFitting", "System.Boolean", "", kAccessor, DravikInstanceThunkFor<&GetIsAutoFitting>},
    {"set_isAutoFitting", "System.Void", "System.Boolean", kAccessor, DravikInstanceThunkFor<&SetIsAutoFitting>},
    {"get_corners", "VorlaEngine.Vector3[]", "", kAccessor, DravikInstanceThunkFor<&GetCorners>},
    {"get_worldCorners", "VorlaEngine.Vector3[]", "", kAccessor, DravikInstanceThunkFor<&GetWorldCorners>},
    {"get_margins", "VorlaEngine.Vector4", "", kAccessor, DravikInstanceThunkFor<&GetMargins>},
    {"set_margins", "System.Void", "VorlaEngine.Vector4", kAccessor, DravikInstanceThunkFor<&SetMargins>},
    {"get_rectTransform", "VorlaEngine.RectTransform", "", kAccessor, DravikInstanceThunkFor<&GetRectTransform>},
    {"GetAnchorPosition", kAnchorsType, "VorlaEngine.Vector2", kStatic, DravikThunkFor<&GetAnchorPositionManaged>},
    {"GetPivot", "VorlaEngine.Vector2", kAnchorsType, kStatic, DravikThunkFor<&GetPivotManaged>},
    {"Awake", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&Awake>},
    {"OnEnable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnEnable>},
    {"OnDisable", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnDisable>},
    {"OnRectTransformDimensionsChange", "System.Void", "", kMessageOverride, DravikInstanceThunkFor<&OnRectTransformDimensionsChange>},
    {"OnContainerChanged", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&OnContainerChanged>},
    {"UpdateCorners", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&UpdateCorners>},
};

// The first nine follow the row order of kAnchorPivots, top to bottom and left to right, which is
// indexed by these values. Custom has no pivot entry.
const DravikFieldDefinition kAnchorFields[] = {
    VORLA_ENUM_MEMBER(kAnchorsType, "TopLeft", kAnchorTopLeft),
    VORLA_ENUM_MEMBER(kAnchorsType, "Top", kAnchorTop),
    VORLA_ENUM_MEMBER(kAnchorsType, "TopRight", kAnchorTopRight),
    VORLA_ENUM_MEMBER(kAnchorsType, "Left", kAnchorLeft),
    VORLA_ENUM_MEMBER(kAnchorsType, "Middle", kAnchorMiddle),
    VORLA_ENUM_MEMBER(kAnchorsType, "Right", kAnchorRight),
    VORLA_ENUM_MEMBER(kAnchorsType, "BottomLeft", kAnchorBottomLeft),
    VORLA_ENUM_MEMBER(kAnchorsType, "Bottom", kAnchorBottom),
    VORLA_ENUM_MEMBER(kAnchorsType, "BottomRight", kAnchorBottomRight),
    VORLA_ENUM_MEMBER(kAnchorsType, "Custom", kAnchorCustom),
};

// The enum has no instance size or methods, only its members and the underlying type.
// TextContainer is declared with the size of the native struct, which the field offsets above rely
// on.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "TextContainerAnchors", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kAnchorFields, {}, {}, {},
     nullptr, 0, "System.Int32"},
    {kRichTextNamespace, "TextContainer", "VorlaEngine.UI.UIBehaviour", kDravikClassPublic, sizeof(Self), kFields, kMethods,
     kClassAttributes},
};
} // namespace

// Tries the nine presets in order within the vector epsilon, so a pivot with slight rounding error
// still finds its preset: (1, 0) gives BottomRight, and (0.25, 0.5) falls through to Custom.
TextContainerAnchors TextContainerGetAnchorPosition(Vector2Script pivot)
{
    for (int32_t anchor = kAnchorTopLeft; anchor <= kAnchorBottomRight; ++anchor)
        if (SameVector2(pivot, kAnchorPivots[anchor]))
            return static_cast<TextContainerAnchors>(anchor);
    return kAnchorCustom;
}

Vector2Script TextContainerGetPivot(int32_t anchor)
{
    // Guards the table index. A value outside the nine presets gets (0, 0), which is also the
    // pivot of BottomLeft.
    if (anchor < kAnchorTopLeft || anchor > kAnchorBottomRight)
        return {0.0f, 0.0f};
    return kAnchorPivots[anchor];
}

// The span points at a table with static storage, so it stays valid after the call.
std::span<const DravikClassDefinition> GetTextContainerScriptClasses()
{
    return kClasses;
}

DravikClass* TextContainerClass()
{
    // Looked up on the first call and kept for the rest of the run, so that first call must not
    // come before the class is registered.
    static DravikClass* const klass = RichTextClass("TextContainer");
    return klass;
}
} // namespace Scrivo
