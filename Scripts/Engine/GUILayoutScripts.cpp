/*
 * Measures and places trees of layout entries for immediate-mode GUI scripts. Each script or
 * window id has a stored cache with a top-level group and a group of windows; beginning a pass
 * points the shared current cache at it, and a Layout event replaces its tree. Laying out then
 * runs four steps in a fixed order: measure widths, assign widths, measure heights, assign
 * heights, since heights may depend on the widths given. Groups reach their children through the
 * runtime's virtual calls, so entries overridden in script take part like the built-in ones. One
 * pair of routines serves both axes, and scroll groups wrap it to lay out content larger than
 * their view.
 */
#include "Scripts/Engine/GUILayoutScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Scripts/Engine/GUIEventScripts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
constexpr const char* kIMGUIModule = "VorlaEngine.IMGUIModule.dll";
constexpr int32_t kLayoutEventType = 8;

struct GUILayoutUtilityScript
{
    DravikObject header;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUILayoutUtility";
};

// Storage behind the utility's static fields, made on demand. Layouts and windows have separate
// dictionaries, so a window id equal to a script's id does not pick the same cache.
struct GUILayoutUtilityStatics
{
    DravikObject* s_StoredLayouts;   // Dictionary<int, LayoutCache>
    DravikObject* s_StoredWindows;   // Dictionary<int, LayoutCache>
    // A cache object of its own, not one of the stored ones: PointCurrentAt only redirects its
    // three references.
    LayoutCacheScript* current;
    GUIStyleScript* s_SpaceStyle;
};

struct GUILayoutEntryStatics
{
    // Spaces put before each line of text, raised by GroupToString while it prints its children.
    int32_t indent;
};

GUILayoutUtilityStatics& Utility()
{
    return *static_cast<GUILayoutUtilityStatics*>(dravik_class_get_static_data(ScriptClassOf<GUILayoutUtilityScript>()));
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

template<class T>
T* New()
{
    return reinterpret_cast<T*>(dravik_object_new(ScriptClassOf<T>()));
}

// ---- Styles and offsets ----------------------------------------------------

// What measuring reads of a style; a style without its native record (or
// none at all) has no offsets, fixed sizes or stretch.
struct StyleView
{
    RectOffset margin;
    RectOffset padding;
    float fixedWidth = 0;
    float fixedHeight = 0;
    bool stretchWidth = false;
    bool stretchHeight = false;
};

// Copies the values out, so one measuring or placing step works from a single reading of the style
// even if a child changes it meanwhile.
StyleView ViewOf(const GUIStyleScript* style)
{
    if (style == nullptr || style->m_Ptr == nullptr)
        return {};
    const GUIStyle& native = *style->m_Ptr;
    return {native.m_Margin, native.m_Padding, native.m_FixedWidth, native.m_FixedHeight, native.m_StretchWidth,
            native.m_StretchHeight};
}

// Compares identity, not contents: a style with the same values as the none style still counts as
// a style of the group's own.
bool IsNone(const GUIStyleScript* style)
{
    return style == GUIStyleGetNone();
}

// Spaces are the entries of the space style; before it is made there are none.
bool IsSpace(const GUILayoutEntryScript* entry)
{
    // Reads the static instead of calling GUILayoutUtilitySpaceStyle, which would create the
    // style. The null test keeps an entry without a style from matching a space style that does
    // not exist yet.
    const GUIStyleScript* space = Utility().s_SpaceStyle;
    return space != nullptr && entry->m_Style == space;
}

RectOffsetScript* NewRectOffset()
{
    // The constructor is run through the runtime by name, and only its lookup is kept between
    // calls.
    static DravikMethod* const ctor = dravik_class_get_method_from_name(ScriptClassOf<RectOffsetScript>(), ".ctor", 0);
    auto* offset = New<RectOffsetScript>();
    dravik_runtime_invoke(ctor, offset, nullptr, nullptr);
    return offset;
}

// Gives the live native record, not a copy: GroupCalc writes a group's margins through it, and
// later MarginOf calls read them back.
RectOffset* RecordOf(RectOffsetScript* offset)
{
    return offset != nullptr ? static_cast<RectOffset*>(offset->m_Ptr) : nullptr;
}

// ---- Virtual operations ------------------------------------------------------

struct EntrySlots
{
    // The members stand in the order in which Slots() fills them; keep both lists in step.
    DravikMethod* getMargin;
    DravikMethod* calcWidth;
    DravikMethod* calcHeight;
    DravikMethod* setHorizontal;
    DravikMethod* setVertical;
    DravikMethod* applyStyleSettings;
    DravikMethod* applyOptions;
    DravikMethod* toString;
};

// Methods are looked up once, on the class that first declares them, and Virtual then finds the
// override for the actual entry. ToString therefore comes from System.Object, not from
// GUILayoutEntry.
const EntrySlots& Slots()
{
    static const EntrySlots slots = [] {
        DravikClass* entry = ScriptClassOf<GUILayoutEntryScript>();
        return EntrySlots{
            dravik_class_get_method_from_name(entry, "get_margin", 0),
            dravik_class_get_method_from_name(entry, "CalcWidth", 0),
            dravik_class_get_method_from_name(entry, "CalcHeight", 0),
            dravik_class_get_method_from_name(entry, "SetHorizontal", 2),
            dravik_class_get_method_from_name(entry, "SetVertical", 2),
            dravik_class_get_method_from_name(entry, "ApplyStyleSettings", 1),
            dravik_class_get_method_from_name(entry, "ApplyOptions", 1),
            dravik_class_get_method_from_name(CorlibClass("Object"), "ToString", 0),
        };
    }();
    return slots;
}

// Arguments are an array of pointers: a value such as a float goes in by its address, an object
// reference as the pointer itself.
DravikObject* Virtual(DravikMethod* method, GUILayoutEntryScript* entry, void** arguments = nullptr)
{
    dravik_raise_if_null(entry);
    return dravik_runtime_invoke_virtual(method, &entry->header, arguments, nullptr);
}

// Asks through the virtual getter because the answer depends on the entry: a group has margins of
// its own, a plain entry takes its style's. A missing record reads as zero margins.
RectOffset MarginOf(GUILayoutEntryScript* entry)
{
    const RectOffset* record = RecordOf(reinterpret_cast<RectOffsetScript*>(Virtual(Slots().getMargin, entry)));
    return record != nullptr ? *record : RectOffset{};
}

void VirtualSet(DravikMethod* method, GUILayoutEntryScript* entry, float position, float size)
{
    void* arguments[] = {&position, &size};
    Virtual(method, entry, arguments);
}

// A missing list counts as empty, so callers that loop up to this count never reach the null check
// in EntryAt.
int32_t EntryCount(GUILayoutGroupScript* group)
{
    return group->entries != nullptr ? dravik_list_count(group->entries) : 0;
}

// Measuring walks the entries again after the children ran, and a child of
// a script's own may have changed them: read as the list's indexer does.
GUILayoutEntryScript* EntryAt(GUILayoutGroupScript* group, int32_t index)
{
    dravik_raise_if_null(group->entries);
    auto* slot = static_cast<GUILayoutEntryScript**>(dravik_list_element_addr(group->entries, index));
    // Callers may hold a count taken before the children ran. If a child removed entries since,
    // this raises an index error instead of reading past the list.
    if (slot == nullptr)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("index"));
    dravik_raise_if_null(*slot);
    return *slot;
}

// Reads an option's boxed value as T. The box must be exactly the named class, with no numeric
// conversion: a width option holding a boxed Int32 raises an invalid cast. T and valueClass have
// to name the same type, because the unboxed memory is read as T.
template<class T>
T OptionValue(const GUILayoutOptionScript* option, const char* valueClass)
{
    dravik_raise_if_null(option->value);
    if (dravik_object_get_class(option->value) != CorlibClass(valueClass))
        dravik_raise_exception(dravik_get_exception_invalid_cast());
    return *static_cast<const T*>(dravik_object_unbox(option->value));
}

// Tests the low bound first, so it has a defined result even for crossed bounds: Clamp(5, 10, 0)
// gives 10.
float Clamp(float value, float low, float high)
{
    if (value < low)
        return low;
    return value > high ? high : value;
}

// Limits t to 0..1, so the result does not leave the span between the two sizes.
float Lerp(float from, float to, float t)
{
    return from + (to - from) * Clamp(t, 0, 1);
}

// ---- One axis of measuring -------------------------------------------------

// Widths and heights are measured by the same steps; an axis names the
// members each step reads and writes.
struct Axis
{
    float GUILayoutEntryScript::*minSize;
    float GUILayoutEntryScript::*maxSize;
    int32_t GUILayoutEntryScript::*stretch;
    float GUILayoutGroupScript::*childMin;
    float GUILayoutGroupScript::*childMax;
    int32_t GUILayoutGroupScript::*stretchableCount;
    bool GUILayoutGroupScript::*userSpecified;
    // The lead side is left or top, the trail side right or bottom.
    int32_t RectOffset::*lead;
    int32_t RectOffset::*trail;
    float StyleView::*fixedSize;
    bool StyleView::*styleStretch;
    float RectScript::*position;
    float RectScript::*size;
    // Groups of this orientation sum their children along the axis.
    bool summedByVertical;
    // Whether a group across the axis counts its children's margins.
    bool marginsAcross;
    // Members of EntrySlots, so that a group calls its children's methods for the same axis it is
    // working on.
    DravikMethod* EntrySlots::*calc;
    DravikMethod* EntrySlots::*set;
};

// Initialised by position, so the order must follow the members of Axis. The two flags say that
// horizontal groups add up widths, and that a vertical group includes its children's side margins
// in its width.
constexpr Axis kWidth = {&GUILayoutEntryScript::minWidth, &GUILayoutEntryScript::maxWidth,
                         &GUILayoutEntryScript::stretchWidth, &GUILayoutGroupScript::childMinWidth,
                         &GUILayoutGroupScript::childMaxWidth, &GUILayoutGroupScript::stretchableCountX,
                         &GUILayoutGroupScript::userSpecifiedWidth, &RectOffset::left, &RectOffset::right,
                         &StyleView::fixedWidth, &StyleView::stretchWidth, &RectScript::m_XMin, &RectScript::m_Width,
                         false, true, &EntrySlots::calcWidth, &EntrySlots::setHorizontal};
// The flags are reversed here: vertical groups add up heights, and a horizontal group leaves its
// children's top and bottom margins out of its height.
constexpr Axis kHeight = {&GUILayoutEntryScript::minHeight, &GUILayoutEntryScript::maxHeight,
                          &GUILayoutEntryScript::stretchHeight, &GUILayoutGroupScript::childMinHeight,
                          &GUILayoutGroupScript::childMaxHeight, &GUILayoutGroupScript::stretchableCountY,
                          &GUILayoutGroupScript::userSpecifiedHeight, &RectOffset::top, &RectOffset::bottom,
                          &StyleView::fixedHeight, &StyleView::stretchHeight, &RectScript::m_YMin, &RectScript::m_Height,
                          true, false, &EntrySlots::calcHeight, &EntrySlots::setVertical};

// Measures one axis bottom up. It lets the children measure themselves, combines their sizes by
// adding along the axis or taking the largest across it, adds padding, and merges the result with
// the sizes the group was given. On entry a maximum of 0 means that none was given. The child
// totals are kept in the group because GroupSet distributes space by them.
void GroupCalc(GUILayoutGroupScript* group, const Axis& axis)
{
    GUILayoutEntryScript& self = group->base;
    const StyleView style = ViewOf(self.m_Style);
    const int32_t count = EntryCount(group);
    if (count == 0)
    {
        // An empty group is exactly its padding. The child totals are left as they were, which
        // does not affect GroupSet, since it also returns early when there are no entries.
        self.*axis.minSize = self.*axis.maxSize = float(style.padding.*axis.lead + style.padding.*axis.trail);
        return;
    }

    float& childMin = group->*axis.childMin;
    float& childMax = group->*axis.childMax;
    int32_t& stretchable = group->*axis.stretchableCount;
    // These are running totals, and a group can be measured twice in one pass, as a scroll group
    // is when it makes room for its bar. Without the reset the children would count double.
    childMin = childMax = 0;
    stretchable = 0;
    // All children are measured before any is read: their sizes, stretch and, for nested groups
    // without a style, even their margins are only settled by this call.
    for (int32_t i = 0; i < count; ++i)
        Virtual(Slots().*axis.calc, EntryAt(group, i));

    int32_t leadMargin = 0;
    int32_t trailMargin = 0;
    bool first = true;
    // Along the axis: children follow one another, so sizes add up.
    if (group->isVertical == axis.summedByVertical)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntryScript* child = EntryAt(group, i);
            if (IsSpace(child))
            {
                // A space adds its size but no margin and no spacing, and it leaves trailMargin
                // alone, so the margins of the children on either side still meet.
                childMin += child->*axis.minSize;
                childMax += child->*axis.maxSize;
            }
            else
            {
                const RectOffset margin = MarginOf(child);
                // Neighbouring margins overlap instead of adding. In a vertical group, a child of
                // height 20 with margins 4 and 4 followed by one of height 30 with margins 6 and 6
                // gives 20 + max(4, 6) + 30 = 56. The first child has no gap, because its outer
                // margin is handled with the padding.
                const float gap = first ? 0.0f : float(std::max(trailMargin, margin.*axis.lead));
                childMin += gap + child->*axis.minSize + group->spacing;
                childMax += gap + child->*axis.maxSize + group->spacing;
                trailMargin = margin.*axis.trail;
                first = false;
            }
            stretchable += child->*axis.stretch;
        }
        // Each child added spacing after itself, and the last has no neighbour: three children
        // that are not spaces, at spacing 5, add 15 and keep 10.
        childMin -= group->spacing;
        childMax -= group->spacing;
        leadMargin = MarginOf(EntryAt(group, 0)).*axis.lead;
    }
    else
    {
        // Across the axis: children lie side by side, so the largest one decides. Widths in a
        // vertical group: one child of 100 with margins 4 and 4 needs 108, another of 90 with
        // margins 10 and 10 needs 110, so the total starts as 110.
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntryScript* child = EntryAt(group, i);
            if (!IsSpace(child))
            {
                const RectOffset margin = MarginOf(child);
                const float margins = axis.marginsAcross ? float(margin.*axis.lead + margin.*axis.trail) : 0.0f;
                childMin = std::max(childMin, child->*axis.minSize + margins);
                childMax = std::max(childMax, child->*axis.maxSize + margins);
                // The smallest margins on each side become the group's own. The first child has to
                // seed them, as a minimum taken against the initial 0 would stay 0.
                leadMargin = first ? margin.*axis.lead : std::min(leadMargin, margin.*axis.lead);
                trailMargin = first ? margin.*axis.trail : std::min(trailMargin, margin.*axis.trail);
                first = false;
            }
            // Sums the stretch values rather than counting children: an entry with a stretch of 2
            // counts twice.
            stretchable += child->*axis.stretch;
        }
        if (axis.marginsAcross)
        {
            // Takes out the shared part, which is added again below as padding or handed to the
            // parent. In the example above that is 110 - (4 + 4) = 102.
            childMin -= float(leadMargin + trailMargin);
            childMax -= float(leadMargin + trailMargin);
        }
    }

    float leadPadding = 0;
    float trailPadding = 0;
    // An explicit size on this axis keeps the margins inside even without a style: the group's
    // outer size is then what the caller asked for, so they count as padding.
    if (IsNone(self.m_Style) && !(group->*axis.userSpecified))
    {
        // A group without a style of its own passes its children's outer
        // margins on to its parent instead of keeping them inside.
        if (RectOffset* own = RecordOf(group->m_Margin))
        {
            // Written through the live record, in time for the parent, which reads margins only
            // after all its children have been measured.
            own->*axis.lead = leadMargin;
            own->*axis.trail = trailMargin;
        }
    }
    else
    {
        // Padding and the outermost child margin overlap as well: padding 10 against a margin of 4
        // gives 10, not 14.
        leadPadding = float(std::max(style.padding.*axis.lead, leadMargin));
        trailPadding = float(std::max(style.padding.*axis.trail, trailMargin));
    }

    float& minSize = self.*axis.minSize;
    float& maxSize = self.*axis.maxSize;
    int32_t& stretch = self.*axis.stretch;
    // A given minimum is a floor, not a replacement: content that needs more raises it.
    minSize = std::max(minSize, childMin + leadPadding + trailPadding);
    // Without a given maximum the group can stretch as much as its children can, plus one if its
    // own style stretches. A given maximum turns stretching off.
    if (maxSize == 0)
    {
        stretch += stretchable + (style.*axis.styleStretch ? 1 : 0);
        maxSize = childMax + leadPadding + trailPadding;
    }
    else
        stretch = 0;
    // Keeps the range ordered: a given maximum of 300 with content that needs 350 becomes 350.
    maxSize = std::max(maxSize, minSize);
    // A fixed size in the style overrides everything above, including sizes from options and the
    // needs of the content.
    if (style.*axis.fixedSize != 0)
    {
        minSize = maxSize = style.*axis.fixedSize;
        stretch = 0;
    }
}

// Places the group and then its children on one axis, from the totals GroupCalc left behind; it
// must not run before that. Along the axis the space is divided among the children, across it each
// child is fitted on its own.
void GroupSet(GUILayoutGroupScript* group, float position, float size, const Axis& axis)
{
    GUILayoutEntryScript& self = group->base;
    self.rect.*axis.position = position;
    self.rect.*axis.size = size;
    // The group's own rect keeps the position it was given, while its children are placed from 0,
    // in the group's own coordinates.
    if (group->resetCoords)
        position = 0;
    const int32_t count = EntryCount(group);
    if (count == 0)
        return;

    const StyleView style = ViewOf(self.m_Style);
    const bool none = IsNone(self.m_Style);
    DravikMethod* const set = Slots().*axis.set;
    if (group->isVertical == axis.summedByVertical)
    {
        if (!none)
        {
            // Takes the larger of padding and outermost margin, as GroupCalc does, so the space
            // set aside matches the space measured. A group with the none style skips this.
            const float lead = float(std::max(style.padding.*axis.lead, MarginOf(EntryAt(group, 0)).*axis.lead));
            const float trail = float(std::max(style.padding.*axis.trail, MarginOf(EntryAt(group, count - 1)).*axis.trail));
            position += lead;
            size -= lead + trail;
        }
        const float childMin = group->*axis.childMin;
        const float childMax = group->*axis.childMax;
        const int32_t stretchable = group->*axis.stretchableCount;
        const float available = size - group->spacing * float(count - 1);
        // Tells how far every child moves from its minimum towards its maximum. With no spacing,
        // totals of 100 and 200 and a size of 150 give t = 0.5. Equal totals give 0 to avoid a
        // division by zero. Too little space also gives 0: children keep their minimum and run
        // past the end of the group.
        const float t = childMin == childMax ? 0.0f : Clamp((available - childMin) / (childMax - childMin), 0, 1);
        // Space beyond all maximums is shared per unit of stretch: 260 available against a maximum
        // of 200 with 2 units gives 30 each, so a child with a stretch of 2 gets 60. With nothing
        // to stretch, the rest stays empty.
        const float extra = available > childMax && stretchable > 0 ? (available - childMax) / float(stretchable) : 0.0f;

        int32_t trailMargin = 0;
        bool first = true;
        for (int32_t i = 0; i < count; ++i)
        {
            GUILayoutEntryScript* child = EntryAt(group, i);
            float childSize = Lerp(child->*axis.minSize, child->*axis.maxSize, t);
            if (!IsSpace(child))
            {
                const RectOffset margin = MarginOf(child);
                // The same overlapping gap as in GroupCalc; the two must agree, or the children
                // would not end where the measured size does.
                position += first ? 0.0f : float(std::max(trailMargin, margin.*axis.lead));
                trailMargin = margin.*axis.trail;
                first = false;
            }
            childSize += extra * float(child->*axis.stretch);
            // With three children of 33.4 and no gaps, the exact positions 0, 33.4 and 66.8 are
            // handed out as 0, 33 and 67. Adding the rounded sizes instead would put the third at
            // 66.
            VirtualSet(set, child, GUILayoutRound(position), GUILayoutRound(childSize));
            // The running position stays unrounded so that rounding errors do not add up.
            position += childSize + group->spacing;
        }
        return;
    }

    // Copied once before the children are placed; these are the margins GroupCalc may have passed
    // on to the parent.
    const RectOffset* own = RecordOf(group->m_Margin);
    const RectOffset ownMargin = own != nullptr ? *own : RectOffset{};
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutEntryScript* child = EntryAt(group, i);
        const RectOffset margin = MarginOf(child);
        float childPosition;
        float childSize;
        // With a style, each child is inset on either side by the larger of its margin and the
        // padding.
        if (!none)
        {
            const float lead = float(std::max(margin.*axis.lead, style.padding.*axis.lead));
            const float trail = float(std::max(margin.*axis.trail, style.padding.*axis.trail));
            childPosition = position + lead;
            childSize = size - lead - trail;
        }
        else
        {
            // Without a style, the rect leaves out margins the parent already allowed for, so a
            // child steps back over the group's margin and in by its own. A group at 10, 102 wide
            // with margins 4 and 4, places a child with margins 10 and 10 at 10 - 4 + 10 = 16,
            // with a width of 102 + 8 - 20 = 90.
            childPosition = position - float(ownMargin.*axis.lead) + float(margin.*axis.lead);
            childSize = size + float(ownMargin.*axis.lead + ownMargin.*axis.trail) -
                        float(margin.*axis.lead + margin.*axis.trail);
        }
        // A child that does not stretch is held to its own range. The position is already fixed,
        // so a narrower one stays at the leading edge.
        if (child->*axis.stretch == 0)
            childSize = Clamp(childSize, child->*axis.minSize, child->*axis.maxSize);
        VirtualSet(set, child, childPosition, childSize);
    }
}

// ---- GUILayoutOption and GUILayout -------------------------------------------

void OptionConstruct(GUILayoutOptionScript* self, int32_t type, DravikObject* value)
{
    self->type = type;
    self->value = value;
}

// Boxes the value as a Single, so it suits only the option types that OptionValue reads as float;
// the stretch and spacing options are read as Int32.
GUILayoutOptionScript* NewOption(int32_t type, float value)
{
    auto* option = New<GUILayoutOptionScript>();
    OptionConstruct(option, type, dravik_value_box(CorlibClass("Single"), &value));
    return option;
}

// ---- GUILayoutEntry -----------------------------------------------------------

GUILayoutEntryStatics& EntryStatics()
{
    return *static_cast<GUILayoutEntryStatics*>(dravik_class_get_static_data(ScriptClassOf<GUILayoutEntryScript>()));
}

// Goes through the virtual ApplyStyleSettings instead of setting m_Style, because a group also has
// to refresh its margins when its style changes.
void EntrySetStyle(GUILayoutEntryScript* self, GUIStyleScript* style)
{
    void* arguments[] = {style != nullptr ? style : GUIStyleGetNone()};
    Virtual(Slots().applyStyleSettings, self, arguments);
}

void EntryInit(GUILayoutEntryScript* self, float minWidth, float maxWidth, float minHeight, float maxHeight,
               GUIStyleScript* style)
{
    // Set before the virtual call in EntrySetStyle, so that an override running there finds a
    // style and not null.
    self->m_Style = GUIStyleGetNone();
    self->minWidth = minWidth;
    self->maxWidth = maxWidth;
    self->minHeight = minHeight;
    self->maxHeight = maxHeight;
    EntrySetStyle(self, style);
}

GUIStyleScript* EntryGetStyle(GUILayoutEntryScript* self)
{
    return self->m_Style;
}

RectOffsetScript* EntryGetMargin(GUILayoutEntryScript* self)
{
    static DravikMethod* const getMargin = dravik_class_get_method_from_name(ScriptClassOf<GUIStyleScript>(), "get_margin", 0);
    dravik_raise_if_null(self->m_Style);
    return reinterpret_cast<RectOffsetScript*>(dravik_runtime_invoke(getMargin, self->m_Style, nullptr, nullptr));
}

// A plain entry needs no measuring: its sizes come from the constructor, its style and its
// options.
void EntryCalcNothing(GUILayoutEntryScript*) {}

void EntrySetHorizontal(GUILayoutEntryScript* self, float x, float width)
{
    self->rect.m_XMin = x;
    self->rect.m_Width = width;
}

void EntrySetVertical(GUILayoutEntryScript* self, float y, float height)
{
    self->rect.m_YMin = y;
    self->rect.m_Height = height;
}

// Rewrites both stretch values from the style, so it has to run before ApplyOptions; run
// afterwards, it would undo a stretch option. A fixed size in the style turns stretching off on
// that axis.
void EntryApplyStyleSettings(GUILayoutEntryScript* self, GUIStyleScript* style)
{
    if (style == nullptr)
        style = GUIStyleGetNone();
    const StyleView view = ViewOf(style);
    self->stretchWidth = view.fixedWidth == 0 && view.stretchWidth ? 1 : 0;
    self->stretchHeight = view.fixedHeight == 0 && view.stretchHeight ? 1 : 0;
    self->m_Style = style;
}

// Applies the options in array order, and each one that changes a bound drags the other along to
// keep them ordered, so later options win. From 0..0, minimum 100 then maximum 60 ends as 60..60,
// while the reverse order ends as 100..100. Null elements are skipped.
void EntryApplyOptions(GUILayoutEntryScript* self, DravikArray* options)
{
    if (options == nullptr)
        return;
    for (uint32_t i = 0; i < dravik_array_length(options); ++i)
    {
        const auto* option = reinterpret_cast<GUILayoutOptionScript*>(dravik_array_get_ref(options, i));
        if (option == nullptr)
            continue;
        switch (option->type)
        {
            case kGUILayoutFixedWidth:
                self->minWidth = self->maxWidth = OptionValue<float>(option, "Single");
                self->stretchWidth = 0;
                break;
            case kGUILayoutFixedHeight:
                self->minHeight = self->maxHeight = OptionValue<float>(option, "Single");
                self->stretchHeight = 0;
                break;
            case kGUILayoutMinWidth:
                self->minWidth = OptionValue<float>(option, "Single");
                // An entry whose maximum was still 0 gets one here: a minimum of 100 makes it
                // 100..100.
                self->maxWidth = std::max(self->maxWidth, self->minWidth);
                break;
            case kGUILayoutMaxWidth:
                self->maxWidth = OptionValue<float>(option, "Single");
                self->minWidth = std::min(self->minWidth, self->maxWidth);
                self->stretchWidth = 0;
                break;
            case kGUILayoutMinHeight:
                self->minHeight = OptionValue<float>(option, "Single");
                self->maxHeight = std::max(self->maxHeight, self->minHeight);
                break;
            case kGUILayoutMaxHeight:
                self->maxHeight = OptionValue<float>(option, "Single");
                self->minHeight = std::min(self->minHeight, self->maxHeight);
                self->stretchHeight = 0;
                break;
            case kGUILayoutStretchWidth:
                // Stretch options leave the sizes alone and are read as Int32, unlike the size
                // options.
                self->stretchWidth = OptionValue<int32_t>(option, "Int32");
                break;
            case kGUILayoutStretchHeight:
                self->stretchHeight = OptionValue<int32_t>(option, "Int32");
                break;
            // Spacing ends up here: only a group has a use for it, and GroupApplyOptions reads it.
            default:
                break;
        }
    }
    // Orders bounds that no option touched, such as a constructor's 50..20, which becomes 50..50.
    // A maximum of 0 is left alone, as groups take it to mean that none was given.
    if (self->maxWidth != 0 && self->maxWidth < self->minWidth)
        self->maxWidth = self->minWidth;
    if (self->maxHeight != 0 && self->maxHeight < self->minHeight)
        self->maxHeight = self->minHeight;
}

// Formats with %g, so six significant digits without trailing zeros: 20.5 stays "20.5" and 20 has
// no decimal point.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

// Builds the line shared by entries and groups. The indent comes from the static, and rects are
// shown as start..end, so x 10 with a width of 90 prints 10..100.
std::string EntryText(GUILayoutEntryScript* self)
{
    std::string text;
    for (int32_t level = 0; level < EntryStatics().indent; ++level)
        text += " ";
    const GUIStyle* native = self->m_Style != nullptr ? self->m_Style->m_Ptr : nullptr;
    text += native != nullptr ? native->m_Name.c_str() : "(no style)";
    text += " " + dravik_class_get_full_name(dravik_object_get_class(&self->header));
    const RectScript& r = self->rect;
    text += " x " + Number(r.m_XMin) + ".." + Number(r.m_XMin + r.m_Width) + " y " + Number(r.m_YMin) + ".." +
            Number(r.m_YMin + r.m_Height);
    text += " W " + Number(self->minWidth) + ".." + Number(self->maxWidth) + (self->stretchWidth != 0 ? " stretch" : "");
    text += " H " + Number(self->minHeight) + ".." + Number(self->maxHeight) + (self->stretchHeight != 0 ? " stretch" : "");
    return text;
}

DravikString* EntryToString(GUILayoutEntryScript* self)
{
    return dravik_string_new(EntryText(self).c_str());
}

// ---- GUILayoutGroup -------------------------------------------------------------

void GroupInit(GUILayoutGroupScript* self)
{
    self->entries = dravik_list_new(ScriptClassOf<GUILayoutEntryScript>(), 0);
    self->isVertical = true;
    self->resetCoords = false;
    self->spacing = 0;
    self->sameSize = true;
    self->isWindow = false;
    // Marks the group as not belonging to a window id; GUILayoutUtilityLayout tests for exactly
    // -1.
    self->windowID = -1;
    self->cursor = 0;
    // Starting values only: GroupCalc replaces them once the group has entries.
    self->stretchableCountX = self->stretchableCountY = 100;
    self->userSpecifiedWidth = self->userSpecifiedHeight = false;
    self->childMinWidth = self->childMaxWidth = self->childMinHeight = self->childMaxHeight = 100;
    // Must come before EntryInit, which ends in the group's ApplyStyleSettings and copies the
    // style's margins into this record. Without a record that copy is skipped.
    self->m_Margin = NewRectOffset();
    EntryInit(&self->base, 0, 0, 0, 0, GUIStyleGetNone());
}

GUILayoutGroupScript* NewGroup()
{
    auto* group = New<GUILayoutGroupScript>();
    GroupInit(group);
    return group;
}

// A group answers with its own record because GroupCalc may overwrite it with its children's
// margins; writing those into the style would change every entry that uses it.
RectOffsetScript* GroupGetMargin(GUILayoutGroupScript* self)
{
    return self->m_Margin;
}

void GroupApplyStyleSettings(GUILayoutGroupScript* self, GUIStyleScript* style)
{
    EntryApplyStyleSettings(&self->base, style);
    RectOffset* own = RecordOf(self->m_Margin);
    if (own == nullptr)
        return;
    // Read from m_Style after the base call, which has replaced a null style with the none style.
    // The values are copied, so later writes to the group's margins leave the style untouched.
    const RectOffset margin = ViewOf(self->base.m_Style).margin;
    own->left = margin.left;
    own->right = margin.right;
    own->top = margin.top;
    own->bottom = margin.bottom;
}

// The base call handles sizes and stretch; this second pass adds what only a group has. Any size
// option marks its axis as specified, which makes GroupCalc keep the margins inside, while stretch
// options do not.
void GroupApplyOptions(GUILayoutGroupScript* self, DravikArray* options)
{
    if (options == nullptr)
        return;
    EntryApplyOptions(&self->base, options);
    for (uint32_t i = 0; i < dravik_array_length(options); ++i)
    {
        const auto* option = reinterpret_cast<GUILayoutOptionScript*>(dravik_array_get_ref(options, i));
        if (option == nullptr)
            continue;
        switch (option->type)
        {
            case kGUILayoutFixedWidth:
            case kGUILayoutMinWidth:
            case kGUILayoutMaxWidth:
                self->userSpecifiedWidth = true;
                break;
            case kGUILayoutFixedHeight:
            case kGUILayoutMinHeight:
            case kGUILayoutMaxHeight:
                self->userSpecifiedHeight = true;
                break;
            case kGUILayoutSpacing:
                self->spacing = float(OptionValue<int32_t>(option, "Int32"));
                break;
            default:
                break;
        }
    }
}

void GroupCalcWidth(GUILayoutGroupScript* self)
{
    GroupCalc(self, kWidth);
}

void GroupCalcHeight(GUILayoutGroupScript* self)
{
    GroupCalc(self, kHeight);
}

void GroupSetHorizontal(GUILayoutGroupScript* self, float x, float width)
{
    GroupSet(self, x, width, kWidth);
}

void GroupSetVertical(GUILayoutGroupScript* self, float y, float height)
{
    GroupSet(self, y, height, kHeight);
}

void GroupResetCursor(GUILayoutGroupScript* self)
{
    self->cursor = 0;
}

DravikString* GroupToString(GUILayoutGroupScript* self)
{
    // The group's own line is built before the indent grows, so only its children move in.
    std::string text = EntryText(&self->base) + " child min height " + Number(self->childMinHeight);
    struct IndentScope
    {
        // Children are reached through ToString, which takes no arguments, so the depth travels in
        // the static. The destructor takes the same 4 back on return; groups nested two deep print
        // with 8 spaces.
        IndentScope() { EntryStatics().indent += 4; }
        ~IndentScope() { EntryStatics().indent -= 4; }
    } indent;
    for (int32_t i = 0; i < EntryCount(self); ++i)
    {
        auto* child = reinterpret_cast<DravikString*>(Virtual(Slots().toString, EntryAt(self, i)));
        text += "\n" + dravik_string_to_utf8(child);
    }
    return dravik_string_new(text.c_str());
}

// ---- GUIScrollGroup ----------------------------------------------------------

void ScrollGroupInit(GUIScrollGroupScript* self)
{
    GroupInit(&self->base);
    self->allowHorizontalScroll = true;
    self->allowVerticalScroll = true;
}

// A scrolling axis measures its content freely, then asks its parent for a
// small minimum (32) unless one was given, and for the maximum it was given.
void LimitScrollingSize(float& minSize, float& maxSize, int32_t& stretch, float givenMin, float givenMax)
{
    // With nothing given, a content minimum of 400 becomes 32, while one of 20 stays 20. A given
    // minimum of 100 is used in either case.
    if (minSize > 32 || givenMin != 0)
        minSize = givenMin != 0 ? givenMin : 32;
    // The maximum was cleared before measuring, so GroupCalc took the axis as free and added
    // stretch; a given maximum has to take that back.
    if (givenMax != 0)
    {
        maxSize = givenMax;
        stretch = 0;
    }
}

// Clears the given sizes first so that GroupCalc reports what the content needs, saves that in
// calcMinWidth and calcMaxWidth, and only then reduces what the parent sees.
// ScrollGroupSetHorizontal compares its width with the saved values.
void ScrollGroupCalcWidth(GUIScrollGroupScript* self)
{
    GUILayoutEntryScript& entry = self->base.base;
    const float givenMin = entry.minWidth;
    const float givenMax = entry.maxWidth;
    if (self->allowHorizontalScroll)
        entry.minWidth = entry.maxWidth = 0;
    GroupCalcWidth(&self->base);
    self->calcMinWidth = entry.minWidth;
    self->calcMaxWidth = entry.maxWidth;
    if (self->allowHorizontalScroll)
        LimitScrollingSize(entry.minWidth, entry.maxWidth, entry.stretchWidth, givenMin, givenMax);
}

void ScrollGroupSetHorizontal(GUIScrollGroupScript* self, float x, float width)
{
    GUILayoutEntryScript& entry = self->base.base;
    // The width left for content once the vertical bar and its left margin are taken off: 200 with
    // a bar of 15 and a margin of 1 leaves 184.
    float clientWidth = width;
    if (self->needsVerticalScrollbar)
    {
        const StyleView bar = ViewOf(self->verticalScrollbar);
        clientWidth -= bar.fixedWidth + float(bar.margin.left);
    }
    if (self->allowHorizontalScroll && clientWidth < self->calcMinWidth)
    {
        // ScrollGroupCalcHeight reads this flag to make room for the bar, which is one reason
        // widths must be assigned before heights are measured.
        self->needsHorizontalScrollbar = true;
        entry.minWidth = self->calcMinWidth;
        entry.maxWidth = self->calcMaxWidth;
        // Children get the full width they need, say 300 in a view of 184, and the excess is
        // scrolled. This also writes 300 into the rect, so the outer width is put back on the next
        // line.
        GroupSetHorizontal(&self->base, x, self->calcMinWidth);
        entry.rect.m_Width = width;
        self->clientWidth = self->calcMinWidth;
        return;
    }
    self->needsHorizontalScrollbar = false;
    if (self->allowHorizontalScroll)
    {
        entry.minWidth = self->calcMinWidth;
        entry.maxWidth = self->calcMaxWidth;
    }
    GroupSetHorizontal(&self->base, x, clientWidth);
    entry.rect.m_Width = width;
    self->clientWidth = clientWidth;
}

void ScrollGroupCalcHeight(GUIScrollGroupScript* self)
{
    GUILayoutEntryScript& entry = self->base.base;
    const float givenMin = entry.minHeight;
    const float givenMax = entry.maxHeight;
    if (self->allowVerticalScroll)
        entry.minHeight = entry.maxHeight = 0;
    GroupCalcHeight(&self->base);
    self->calcMinHeight = entry.minHeight;
    self->calcMaxHeight = entry.maxHeight;
    // Added after the content height was saved, so calcMinHeight stays free of the bar. Where
    // vertical scrolling is off, the bar's height is part of what the parent has to provide.
    if (self->needsHorizontalScrollbar)
    {
        const StyleView bar = ViewOf(self->horizontalScrollbar);
        const float barHeight = bar.fixedHeight + float(bar.margin.top);
        entry.minHeight += barHeight;
        entry.maxHeight += barHeight;
    }
    if (self->allowVerticalScroll)
        LimitScrollingSize(entry.minHeight, entry.maxHeight, entry.stretchHeight, givenMin, givenMax);
}

void ScrollGroupSetVertical(GUIScrollGroupScript* self, float y, float height)
{
    GUILayoutEntryScript& entry = self->base.base;
    float clientHeight = height;
    if (self->needsHorizontalScrollbar)
    {
        const StyleView bar = ViewOf(self->horizontalScrollbar);
        clientHeight -= bar.fixedHeight + float(bar.margin.top);
    }
    if (self->allowVerticalScroll && clientHeight < self->calcMinHeight)
    {
        if (!self->needsHorizontalScrollbar && !self->needsVerticalScrollbar)
        {
            // The vertical bar will take room from the width: lay the width
            // out again in what is left, which may change the heights.
            const StyleView bar = ViewOf(self->verticalScrollbar);
            // Never narrower than the content's minimum: an outer width of 200 less a bar of 15
            // and a margin of 1 is 184, but content that needs 190 gets 190.
            self->clientWidth = std::max(entry.rect.m_Width - bar.fixedWidth - float(bar.margin.left), self->calcMinWidth);
            const float outerWidth = entry.rect.m_Width;
            // The call stores the reduced width as the group's own, hence outerWidth, which is
            // restored once the heights have been measured again. That second measuring also
            // renews calcMinHeight, which is used below.
            VirtualSet(Slots().setHorizontal, &entry, entry.rect.m_XMin, self->clientWidth);
            Virtual(Slots().calcHeight, &entry);
            entry.rect.m_Width = outerWidth;
        }
        // Taken after the possible second measuring, so that the sizes restored below are the
        // current ones.
        const float keptMin = entry.minHeight;
        const float keptMax = entry.maxHeight;
        entry.minHeight = self->calcMinHeight;
        entry.maxHeight = self->calcMaxHeight;
        // Lays the children out at the full height they need; the visible height goes back into
        // the rect afterwards.
        GroupSetVertical(&self->base, y, self->calcMinHeight);
        entry.minHeight = keptMin;
        entry.maxHeight = keptMax;
        entry.rect.m_Height = height;
        self->clientHeight = self->calcMinHeight;
        return;
    }
    if (self->allowVerticalScroll)
    {
        entry.minHeight = self->calcMinHeight;
        entry.maxHeight = self->calcMaxHeight;
    }
    GroupSetVertical(&self->base, y, clientHeight);
    entry.rect.m_Height = height;
    self->clientHeight = clientHeight;
}

// ---- LayoutCache and GUILayoutUtility ------------------------------------------

void LayoutCacheInit(LayoutCacheScript* self)
{
    self->topLevel = NewGroup();
    self->layoutGroups = dravik_list_new(ScriptClassOf<GUILayoutGroupScript>(), 0);
    dravik_list_add(self->layoutGroups, self->topLevel);
    self->windows = NewGroup();
}

LayoutCacheScript* NewLayoutCache()
{
    auto* cache = New<LayoutCacheScript>();
    LayoutCacheInit(cache);
    return cache;
}

// Creates the shared cache on first use, so laying out works even if no id was selected before.
LayoutCacheScript& Current()
{
    GUILayoutUtilityStatics& statics = Utility();
    if (statics.current == nullptr)
        statics.current = NewLayoutCache();
    return *statics.current;
}

// Redirects the shared cache's references instead of replacing the object. The list of groups is
// then the same object in both, while assigning another topLevel to one does not reach the other.
void PointCurrentAt(const LayoutCacheScript& cache)
{
    LayoutCacheScript& current = Current();
    current.topLevel = cache.topLevel;
    current.layoutGroups = cache.layoutGroups;
    current.windows = cache.windows;
}

// No current event counts as not being a Layout event, so the existing tree is kept.
bool CurrentEventIsLayout()
{
    EventScript* event = GUIEventCurrent();
    return event != nullptr && GUIEventType(event) == kLayoutEventType;
}

// A Layout event starts the tree afresh: entries of the previous frame go.
void RestartLayout(LayoutCacheScript* cache)
{
    cache->topLevel = NewGroup();
    // The list is emptied and reused, while both groups are new objects.
    dravik_list_clear(cache->layoutGroups);
    dravik_list_add(cache->layoutGroups, cache->topLevel);
    cache->windows = NewGroup();
    // Needed again although the cache is already selected: the shared cache still refers to the
    // groups just replaced.
    PointCurrentAt(*cache);
}

float PixelsPerPoint()
{
    // Resolved on the first call and kept; the getter itself runs every time, so a change of scale
    // is picked up.
    static DravikMethod* const get =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_image_loaded(kIMGUIModule), "VorlaEngine", "GUIUtility"),
                                          "get_pixelsPerPoint", 0);
    return dravik_runtime_invoke_result<float>(get, nullptr, nullptr);
}

// The top level of a script fills the screen (in points), up to its maximum
// unless it is an editor window's.
void LayoutTopLevel(GUILayoutGroupScript* group, bool limitToMaximum)
{
    // Screen sizes come in pixels and layout works in points: 1920 pixels at 2 pixels per point
    // are 960 points.
    const float pixelsPerPoint = PixelsPerPoint();
    GUILayoutEntryScript& entry = group->base;
    const float width = float(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_width()")) / pixelsPerPoint;
    const float height = float(VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Screen::get_height()")) / pixelsPerPoint;
    // Has to run before the next line, which reads the maxWidth it computes. Heights follow the
    // same pattern, and only after the widths are assigned.
    Virtual(Slots().calcWidth, &entry);
    VirtualSet(Slots().setHorizontal, &entry, 0, limitToMaximum ? std::min(width, entry.maxWidth) : width);
    Virtual(Slots().calcHeight, &entry);
    VirtualSet(Slots().setVertical, &entry, 0, limitToMaximum ? std::min(height, entry.maxHeight) : height);
}

RectScript InternalGetWindowRect(int32_t windowID)
{
    RectScript rect{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,VorlaEngine.Rect&)",
                        windowID, &rect);
    return rect;
}

void InternalMoveWindow(int32_t windowID, RectScript rect)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,VorlaEngine.Rect&)",
                        windowID, &rect);
}

// ---- Class tables ------------------------------------------------------------------

constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kConstructor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
// The new-slot flag opens a virtual slot of its own, which only the base entry's methods should
// do. The override flags below omit it, so a group's methods take over the entry's slots and calls
// through Slots() reach them.
constexpr uint32_t kNewVirtual = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kNewVirtualAccessor = kNewVirtual | kDravikMethodSpecialName;
constexpr uint32_t kNewProtectedVirtual = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodHideBySig;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kOverrideAccessor = kOverride | kDravikMethodSpecialName;
constexpr uint32_t kProtectedOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kPrivateStaticField = kDravikFieldPrivate | kDravikFieldStatic;

const DravikFieldDefinition kOptionFields[] = {
    {"type", "System.Int32", offsetof(GUILayoutOptionScript, type), kDravikFieldPrivate},
    {"value", "System.Object", offsetof(GUILayoutOptionScript, value), kDravikFieldPrivate},
};
const DravikMethodDefinition kOptionMethods[] = {
    {".ctor", "System.Void", "System.Int32,System.Object", kConstructor, DravikInstanceThunkFor<&OptionConstruct>},
};

const DravikMethodDefinition kLayoutMethods[] = {
    {"Width", "VorlaEngine.GUILayoutOption", "System.Single", kPublicStatic, DravikThunkFor<&GUILayoutWidth>},
    {"Height", "VorlaEngine.GUILayoutOption", "System.Single", kPublicStatic, DravikThunkFor<&GUILayoutHeight>},
};

// The last row is static: its offset counts from GUILayoutEntryStatics, not from the object.
const DravikFieldDefinition kEntryFields[] = {
    {"minWidth", "System.Single", offsetof(GUILayoutEntryScript, minWidth)},
    {"maxWidth", "System.Single", offsetof(GUILayoutEntryScript, maxWidth)},
    {"minHeight", "System.Single", offsetof(GUILayoutEntryScript, minHeight)},
    {"maxHeight", "System.Single", offsetof(GUILayoutEntryScript, maxHeight)},
    {"rect", "VorlaEngine.Rect", offsetof(GUILayoutEntryScript, rect)},
    {"stretchWidth", "System.Int32", offsetof(GUILayoutEntryScript, stretchWidth)},
    {"stretchHeight", "System.Int32", offsetof(GUILayoutEntryScript, stretchHeight)},
    {"m_Style", "VorlaEngine.GUIStyle", offsetof(GUILayoutEntryScript, m_Style), kDravikFieldPrivate},
    {"indent", "System.Int32", offsetof(GUILayoutEntryStatics, indent), kDravikFieldFamily | kDravikFieldStatic},
};
// Slots() finds these methods by name and parameter count, so a rename or a changed signature has
// to be made there as well.
const DravikMethodDefinition kEntryMethods[] = {
    {"get_margin", "VorlaEngine.RectOffset", "", kNewVirtualAccessor, DravikInstanceThunkFor<&EntryGetMargin>},
    {"CalcWidth", "System.Void", "", kNewVirtual, DravikInstanceThunkFor<&EntryCalcNothing>},
    {"CalcHeight", "System.Void", "", kNewVirtual, DravikInstanceThunkFor<&EntryCalcNothing>},
    {"SetHorizontal", "System.Void", "System.Single,System.Single", kNewVirtual, DravikInstanceThunkFor<&EntrySetHorizontal>},
    {"SetVertical", "System.Void", "System.Single,System.Single", kNewVirtual, DravikInstanceThunkFor<&EntrySetVertical>},
    {"ApplyStyleSettings", "System.Void", "VorlaEngine.GUIStyle", kNewProtectedVirtual,
     DravikInstanceThunkFor<&EntryApplyStyleSettings>},
    {"ApplyOptions", "System.Void", "VorlaEngine.GUILayoutOption[]", kNewVirtual, DravikInstanceThunkFor<&EntryApplyOptions>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&EntryToString>},
    {".ctor", "System.Void", "System.Single,System.Single,System.Single,System.Single,VorlaEngine.GUIStyle", kConstructor,
     DravikInstanceThunkFor<&EntryInit>},
    {"get_style", "VorlaEngine.GUIStyle", "", kAccessor, DravikInstanceThunkFor<&EntryGetStyle>},
    {"set_style", "System.Void", "VorlaEngine.GUIStyle", kAccessor, DravikInstanceThunkFor<&EntrySetStyle>},
};

const DravikFieldDefinition kGroupFields[] = {
    {"entries", "System.Collections.Generic.List`1<VorlaEngine.GUILayoutEntry>", offsetof(GUILayoutGroupScript, entries)},
    {"isVertical", "System.Boolean", offsetof(GUILayoutGroupScript, isVertical)},
    {"resetCoords", "System.Boolean", offsetof(GUILayoutGroupScript, resetCoords)},
    {"spacing", "System.Single", offsetof(GUILayoutGroupScript, spacing)},
    {"sameSize", "System.Boolean", offsetof(GUILayoutGroupScript, sameSize)},
    {"isWindow", "System.Boolean", offsetof(GUILayoutGroupScript, isWindow)},
    {"windowID", "System.Int32", offsetof(GUILayoutGroupScript, windowID)},
    {"cursor", "System.Int32", offsetof(GUILayoutGroupScript, cursor), kDravikFieldPrivate},
    {"stretchableCountX", "System.Int32", offsetof(GUILayoutGroupScript, stretchableCountX), kDravikFieldFamily},
    {"stretchableCountY", "System.Int32", offsetof(GUILayoutGroupScript, stretchableCountY), kDravikFieldFamily},
    {"userSpecifiedWidth", "System.Boolean", offsetof(GUILayoutGroupScript, userSpecifiedWidth), kDravikFieldFamily},
    {"userSpecifiedHeight", "System.Boolean", offsetof(GUILayoutGroupScript, userSpecifiedHeight), kDravikFieldFamily},
    {"childMinWidth", "System.Single", offsetof(GUILayoutGroupScript, childMinWidth), kDravikFieldFamily},
    {"childMaxWidth", "System.Single", offsetof(GUILayoutGroupScript, childMaxWidth), kDravikFieldFamily},
    {"childMinHeight", "System.Single", offsetof(GUILayoutGroupScript, childMinHeight), kDravikFieldFamily},
    {"childMaxHeight", "System.Single", offsetof(GUILayoutGroupScript, childMaxHeight), kDravikFieldFamily},
    {"m_Margin", "VorlaEngine.RectOffset", offsetof(GUILayoutGroupScript, m_Margin), kDravikFieldPrivate},
};
const DravikMethodDefinition kGroupMethods[] = {
    {"get_margin", "VorlaEngine.RectOffset", "", kOverrideAccessor, DravikInstanceThunkFor<&GroupGetMargin>},
    {"CalcWidth", "System.Void", "", kOverride, DravikInstanceThunkFor<&GroupCalcWidth>},
    {"CalcHeight", "System.Void", "", kOverride, DravikInstanceThunkFor<&GroupCalcHeight>},
    {"SetHorizontal", "System.Void", "System.Single,System.Single", kOverride, DravikInstanceThunkFor<&GroupSetHorizontal>},
    {"SetVertical", "System.Void", "System.Single,System.Single", kOverride, DravikInstanceThunkFor<&GroupSetVertical>},
    {"ApplyStyleSettings", "System.Void", "VorlaEngine.GUIStyle", kProtectedOverride,
     DravikInstanceThunkFor<&GroupApplyStyleSettings>},
    {"ApplyOptions", "System.Void", "VorlaEngine.GUILayoutOption[]", kOverride, DravikInstanceThunkFor<&GroupApplyOptions>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&GroupToString>},
    {".ctor", "System.Void", "", kConstructor, DravikInstanceThunkFor<&GroupInit>},
    {"ResetCursor", "System.Void", "", kDravikMethodPublic, DravikInstanceThunkFor<&GroupResetCursor>},
};

const DravikFieldDefinition kScrollGroupFields[] = {
    {"calcMinWidth", "System.Single", offsetof(GUIScrollGroupScript, calcMinWidth)},
    {"calcMaxWidth", "System.Single", offsetof(GUIScrollGroupScript, calcMaxWidth)},
    {"calcMinHeight", "System.Single", offsetof(GUIScrollGroupScript, calcMinHeight)},
    {"calcMaxHeight", "System.Single", offsetof(GUIScrollGroupScript, calcMaxHeight)},
    {"clientWidth", "System.Single", offsetof(GUIScrollGroupScript, clientWidth)},
    {"clientHeight", "System.Single", offsetof(GUIScrollGroupScript, clientHeight)},
    {"allowHorizontalScroll", "System.Boolean", offsetof(GUIScrollGroupScript, allowHorizontalScroll)},
    {"allowVerticalScroll", "System.Boolean", offsetof(GUIScrollGroupScript, allowVerticalScroll)},
    {"needsHorizontalScrollbar", "System.Boolean", offsetof(GUIScrollGroupScript, needsHorizontalScrollbar)},
    {"needsVerticalScrollbar", "System.Boolean", offsetof(GUIScrollGroupScript, needsVerticalScrollbar)},
    {"horizontalScrollbar", "VorlaEngine.GUIStyle", offsetof(GUIScrollGroupScript, horizontalScrollbar)},
    {"verticalScrollbar", "VorlaEngine.GUIStyle", offsetof(GUIScrollGroupScript, verticalScrollbar)},
};
const DravikMethodDefinition kScrollGroupMethods[] = {
    {"CalcWidth", "System.Void", "", kOverride, DravikInstanceThunkFor<&ScrollGroupCalcWidth>},
    {"CalcHeight", "System.Void", "", kOverride, DravikInstanceThunkFor<&ScrollGroupCalcHeight>},
    {"SetHorizontal", "System.Void", "System.Single,System.Single", kOverride, DravikInstanceThunkFor<&ScrollGroupSetHorizontal>},
    {"SetVertical", "System.Void", "System.Single,System.Single", kOverride, DravikInstanceThunkFor<&ScrollGroupSetVertical>},
    {".ctor", "System.Void", "", kConstructor, DravikInstanceThunkFor<&ScrollGroupInit>},
};

const DravikFieldDefinition kUtilityFields[] = {
    {"s_StoredLayouts", "System.Collections.Generic.Dictionary`2<System.Int32,VorlaEngine.GUILayoutUtility/LayoutCache>",
     offsetof(GUILayoutUtilityStatics, s_StoredLayouts), kPrivateStaticField},
    {"s_StoredWindows", "System.Collections.Generic.Dictionary`2<System.Int32,VorlaEngine.GUILayoutUtility/LayoutCache>",
     offsetof(GUILayoutUtilityStatics, s_StoredWindows), kPrivateStaticField},
    {"current", "VorlaEngine.GUILayoutUtility/LayoutCache", offsetof(GUILayoutUtilityStatics, current), kPrivateStaticField},
    {"s_SpaceStyle", "VorlaEngine.GUIStyle", offsetof(GUILayoutUtilityStatics, s_SpaceStyle), kPrivateStaticField},
};
const DravikMethodDefinition kUtilityMethods[] = {
    {"SelectIDList", "VorlaEngine.GUILayoutUtility/LayoutCache", "System.Int32,System.Boolean", kPrivateStatic,
     DravikThunkFor<&GUILayoutUtilitySelectIDList>},
    {"Begin", "System.Void", "System.Int32", kPrivateStatic, DravikThunkFor<&GUILayoutUtilityBegin>},
    {"BeginWindow", "System.Void", "System.Int32,VorlaEngine.GUIStyle,VorlaEngine.GUILayoutOption[]", kPrivateStatic,
     DravikThunkFor<&GUILayoutUtilityBeginWindow>},
    {"Layout", "System.Void", "", kPrivateStatic, DravikThunkFor<&GUILayoutUtilityLayout>},
    {"LayoutFromEditorWindow", "System.Void", "", kPrivateStatic, DravikThunkFor<&GUILayoutUtilityLayoutFromEditorWindow>},
    {"LayoutFreeGroup", "System.Void", "VorlaEngine.GUILayoutGroup", kPrivateStatic,
     DravikThunkFor<&GUILayoutUtilityLayoutFreeGroup>},
    {"LayoutSingleGroup", "System.Void", "VorlaEngine.GUILayoutGroup", kPrivateStatic,
     DravikThunkFor<&GUILayoutUtilityLayoutSingleGroup>},
    {"Internal_GetWindowRect", "VorlaEngine.Rect", "System.Int32", kPrivateStatic, DravikThunkFor<&InternalGetWindowRect>},
    {"Internal_MoveWindow", "System.Void", "System.Int32,VorlaEngine.Rect", kPrivateStatic,
     DravikThunkFor<&InternalMoveWindow>},
    {"get_spaceStyle", "VorlaEngine.GUIStyle", "", kPrivateStatic | kDravikMethodSpecialName,
     DravikThunkFor<&GUILayoutUtilitySpaceStyle>},
};

const DravikFieldDefinition kLayoutCacheFields[] = {
    {"topLevel", "VorlaEngine.GUILayoutGroup", offsetof(LayoutCacheScript, topLevel)},
    {"layoutGroups", "System.Collections.Generic.List`1<VorlaEngine.GUILayoutGroup>", offsetof(LayoutCacheScript, layoutGroups)},
    {"windows", "VorlaEngine.GUILayoutGroup", offsetof(LayoutCacheScript, windows)},
};
const DravikMethodDefinition kLayoutCacheMethods[] = {
    {".ctor", "System.Void", "", kConstructor, DravikInstanceThunkFor<&LayoutCacheInit>},
};

// Each base class is listed before the classes derived from it, and GUILayoutUtility before the
// LayoutCache nested in it. Classes with static fields also give the size of their static storage.
const DravikClassDefinition kGUILayoutClasses[] = {
    {"VorlaEngine", "GUILayoutOption", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(GUILayoutOptionScript),
     kOptionFields, kOptionMethods},
    {"VorlaEngine", "GUILayout", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kLayoutMethods},
    {"VorlaEngine", "GUILayoutEntry", nullptr, kDravikClassPublic, sizeof(GUILayoutEntryScript), kEntryFields, kEntryMethods,
     {}, {}, nullptr, sizeof(GUILayoutEntryStatics)},
    {"VorlaEngine", "GUILayoutGroup", "VorlaEngine.GUILayoutEntry", kDravikClassPublic, sizeof(GUILayoutGroupScript),
     kGroupFields, kGroupMethods},
    {"VorlaEngine", "GUIScrollGroup", "VorlaEngine.GUILayoutGroup", kDravikClassPublic | kDravikClassSealed,
     sizeof(GUIScrollGroupScript), kScrollGroupFields, kScrollGroupMethods},
    {"VorlaEngine", "GUILayoutUtility", nullptr, kDravikClassPublic, sizeof(DravikObject), kUtilityFields, kUtilityMethods,
     {}, {}, nullptr, sizeof(GUILayoutUtilityStatics)},
    {"VorlaEngine", "LayoutCache", nullptr, kDravikClassNestedPrivate | kDravikClassSealed, sizeof(LayoutCacheScript),
     kLayoutCacheFields, kLayoutCacheMethods, {}, {}, "VorlaEngine.GUILayoutUtility"},
};
} // namespace

// The static initialiser adds the classes on the first call only; later calls do nothing.
void RegisterGUILayoutScriptClasses()
{
    static const bool registered = dravik_image_add_classes(dravik_image_register(kIMGUIModule), kGUILayoutClasses);
    (void)registered;
}

// Rounds to the nearest whole number, and halves to the even one: 2.5 gives 2, 3.5 gives 4 and
// -2.5 gives -2.
float GUILayoutRound(float value)
{
    const float down = std::floor(value);
    const float rest = value - down;
    if (rest > 0.5f)
        return down + 1;
    if (rest < 0.5f)
        return down;
    return std::fmod(down, 2.0f) == 0 ? down : down + 1;
}

// Finds or creates the cache for an id and makes it current. Scripts and windows differ only in
// the dictionary used.
LayoutCacheScript* GUILayoutUtilitySelectIDList(int32_t id, bool isWindow)
{
    GUILayoutUtilityStatics& statics = Utility();
    // A reference to the static itself, so that a dictionary created below is stored there.
    DravikObject*& stored = isWindow ? statics.s_StoredWindows : statics.s_StoredLayouts;
    if (stored == nullptr)
        stored = dravik_dictionary_new(CorlibClass("Int32"), ScriptClassOf<LayoutCacheScript>());
    LayoutCacheScript* cache = nullptr;
    // A key stored with a null cache is treated like a missing one and gets a new cache.
    if (!dravik_dictionary_try_get(stored, &id, &cache) || cache == nullptr)
    {
        cache = NewLayoutCache();
        dravik_dictionary_set(stored, &id, cache);
    }
    PointCurrentAt(*cache);
    return cache;
}

// Only a Layout event discards the old tree; on other events the entries measured by the last one
// stay in place.
void GUILayoutUtilityBegin(int32_t instanceID)
{
    LayoutCacheScript* cache = GUILayoutUtilitySelectIDList(instanceID, false);
    if (CurrentEventIsLayout())
        RestartLayout(cache);
}

void GUILayoutUtilityBeginWindow(int32_t windowID, DravikObject* style, DravikArray* options)
{
    LayoutCacheScript* cache = GUILayoutUtilitySelectIDList(windowID, true);
    if (!CurrentEventIsLayout())
        return;
    RestartLayout(cache);
    GUILayoutGroupScript* topLevel = cache->topLevel;
    // The style goes first, as applying it resets the stretch values that the options may set.
    EntrySetStyle(&topLevel->base, reinterpret_cast<GUIStyleScript*>(style));
    topLevel->windowID = windowID;
    if (options != nullptr)
    {
        void* arguments[] = {options};
        Virtual(Slots().applyOptions, &topLevel->base, arguments);
    }
}

// Lays out the selected cache. A top level with a window id of its own is measured within its
// given bounds, any other one against the screen; the separate window groups follow in both cases.
void GUILayoutUtilityLayout()
{
    LayoutCacheScript& current = Current();
    GUILayoutGroupScript* topLevel = current.topLevel;
    dravik_raise_if_null(topLevel);
    if (topLevel->windowID == -1)
        LayoutTopLevel(topLevel, true);
    else
        GUILayoutUtilityLayoutSingleGroup(topLevel);
    GUILayoutUtilityLayoutFreeGroup(current.windows);
}

void GUILayoutUtilityLayoutFromEditorWindow()
{
    LayoutCacheScript& current = Current();
    dravik_raise_if_null(current.topLevel);
    // An editor window's content always fills the available size, even past the group's maximum,
    // and its window id is not looked at.
    LayoutTopLevel(current.topLevel, false);
    GUILayoutUtilityLayoutFreeGroup(current.windows);
}

void GUILayoutUtilityLayoutFreeGroup(GUILayoutGroupScript* f)
{
    dravik_raise_if_null(f);
    for (int32_t i = 0; i < EntryCount(f); ++i)
    {
        GUILayoutEntryScript* entry = EntryAt(f, i);
        // The list is typed for plain entries, and the cast below is unchecked, so the class is
        // tested first; an entry that is not a group raises an invalid cast.
        if (dravik_object_isinst(&entry->header, ScriptClassOf<GUILayoutGroupScript>()) == nullptr)
            dravik_raise_exception(dravik_get_exception_invalid_cast());
        GUILayoutUtilityLayoutSingleGroup(reinterpret_cast<GUILayoutGroupScript*>(entry));
    }
    GroupResetCursor(f);
}

// Lays out one group independently of a parent. A plain group is held to the bounds it came with,
// while a window keeps its present rect as far as its measured range allows, and the outcome is
// reported to native code.
void GUILayoutUtilityLayoutSingleGroup(GUILayoutGroupScript* g)
{
    dravik_raise_if_null(g);
    GUILayoutEntryScript& entry = g->base;
    if (!g->isWindow)
    {
        // Saved first, because measuring overwrites them. A group given 200..200 whose content
        // needs 350 measures 350..350, and the clamp brings it back to 200.
        const float minWidth = entry.minWidth;
        const float maxWidth = entry.maxWidth;
        Virtual(Slots().calcWidth, &entry);
        VirtualSet(Slots().setHorizontal, &entry, entry.rect.m_XMin, Clamp(entry.maxWidth, minWidth, maxWidth));
        const float minHeight = entry.minHeight;
        const float maxHeight = entry.maxHeight;
        Virtual(Slots().calcHeight, &entry);
        VirtualSet(Slots().setVertical, &entry, entry.rect.m_YMin, Clamp(entry.maxHeight, minHeight, maxHeight));
        return;
    }
    Virtual(Slots().calcWidth, &entry);
    const RectScript window = InternalGetWindowRect(g->windowID);
    // Here the measured range limits the window's present size: a width of 120 against a range of
    // 150..400 grows to 150.
    VirtualSet(Slots().setHorizontal, &entry, window.m_XMin, Clamp(window.m_Width, entry.minWidth, entry.maxWidth));
    Virtual(Slots().calcHeight, &entry);
    VirtualSet(Slots().setVertical, &entry, window.m_YMin, Clamp(window.m_Height, entry.minHeight, entry.maxHeight));
    InternalMoveWindow(g->windowID, entry.rect);
}

// Creates one style object and returns the same one from then on, because IsSpace recognises
// spaces by that identity.
GUIStyleScript* GUILayoutUtilitySpaceStyle()
{
    GUILayoutUtilityStatics& statics = Utility();
    if (statics.s_SpaceStyle == nullptr)
    {
        static DravikMethod* const ctor = dravik_class_get_method_from_name(ScriptClassOf<GUIStyleScript>(), ".ctor", 0);
        auto* style = New<GUIStyleScript>();
        dravik_runtime_invoke(ctor, style, nullptr, nullptr);
        statics.s_SpaceStyle = style;
    }
    // Cleared on every call, so a stretch set on this shared style in the meantime does not last.
    if (statics.s_SpaceStyle->m_Ptr != nullptr)
        statics.s_SpaceStyle->m_Ptr->m_StretchWidth = false;
    return statics.s_SpaceStyle;
}

// A fixed width sets minimum and maximum alike and stops stretching when it is applied to an
// entry.
GUILayoutOptionScript* GUILayoutWidth(float width)
{
    return NewOption(kGUILayoutFixedWidth, width);
}

GUILayoutOptionScript* GUILayoutHeight(float height)
{
    return NewOption(kGUILayoutFixedHeight, height);
}
} // namespace VorlaEngineScripts
