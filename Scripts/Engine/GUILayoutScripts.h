#pragma once
// Automatic GUI layout on the script side: during the Layout event every
// control appends an entry with its size limits and stretch weights to the
// current group; at the end of that event the tree of groups is measured
// (widths first, then heights) and every entry gets its rectangle, which the
// following events read back in the same order. One layout cache per script
// instance ID and per window ID, kept for the life of the process; all of it
// static and main thread only.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/IMGUIScripts.h"

namespace VorlaEngineScripts
{
// A layout option: a kind and its boxed value (float or int32 by kind).
struct GUILayoutOptionScript
{
    DravikObject header;
    int32_t type;
    DravikObject* value;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUILayoutOption";
};
static_assert(offsetof(GUILayoutOptionScript, value) == 24);

enum GUILayoutOptionKind : int32_t
{
    kGUILayoutFixedWidth = 0,
    kGUILayoutFixedHeight = 1,
    kGUILayoutMinWidth = 2,
    kGUILayoutMaxWidth = 3,
    kGUILayoutMinHeight = 4,
    kGUILayoutMaxHeight = 5,
    kGUILayoutStretchWidth = 6,
    kGUILayoutStretchHeight = 7,
    kGUILayoutAlignStart = 8,
    kGUILayoutAlignMiddle = 9,
    kGUILayoutAlignEnd = 10,
    kGUILayoutAlignJustify = 11,
    kGUILayoutEqualSize = 12,
    kGUILayoutSpacing = 13,
};

// A leaf of the layout tree. m_Style is never null (GUIStyle.none when no
// style is given); a stretch weight of 0 does not stretch.
struct GUILayoutEntryScript
{
    DravikObject header;
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    RectScript rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    GUIStyleScript* m_Style;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUILayoutEntry";
};
static_assert(offsetof(GUILayoutEntryScript, rect) == 32);
static_assert(offsetof(GUILayoutEntryScript, m_Style) == 56);

struct GUILayoutGroupScript
{
    GUILayoutEntryScript base;
    DravikObject* entries;   // List<GUILayoutEntry>
    bool isVertical;
    bool resetCoords;
    float spacing;
    bool sameSize;
    bool isWindow;
    int32_t windowID;
    int32_t cursor;
    int32_t stretchableCountX;
    int32_t stretchableCountY;
    bool userSpecifiedWidth;
    bool userSpecifiedHeight;
    float childMinWidth;
    float childMaxWidth;
    float childMinHeight;
    float childMaxHeight;
    RectOffsetScript* m_Margin;   // the group's own margins, zero when made
    static constexpr const char* kScriptClassName = "VorlaEngine.GUILayoutGroup";
};
static_assert(offsetof(GUILayoutGroupScript, entries) == 64);

// A group that may show scrollbars: the scroll view that owns it decides
// needsVerticalScrollbar; measuring decides needsHorizontalScrollbar.
struct GUIScrollGroupScript
{
    GUILayoutGroupScript base;
    float calcMinWidth;
    float calcMaxWidth;
    float calcMinHeight;
    float calcMaxHeight;
    float clientWidth;
    float clientHeight;
    bool allowHorizontalScroll;
    bool allowVerticalScroll;
    bool needsHorizontalScrollbar;
    bool needsVerticalScrollbar;
    GUIStyleScript* horizontalScrollbar;
    GUIStyleScript* verticalScrollbar;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUIScrollGroup";
};

// layoutGroups: a Stack of GUILayoutGroup; windows: a group whose entries
// are free-floating window groups.
struct LayoutCacheScript
{
    DravikObject header;
    GUILayoutGroupScript* topLevel;
    DravikObject* layoutGroups;
    GUILayoutGroupScript* windows;
    static constexpr const char* kScriptClassName = "VorlaEngine.GUILayoutUtility/LayoutCache";
};

// Registers the layout classes into "VorlaEngine.IMGUIModule.dll" once.
void RegisterGUILayoutScriptClasses();

// Points the current cache at the one of this script (isWindow false) or
// window, made and kept on first use.
LayoutCacheScript* GUILayoutUtilitySelectIDList(int32_t id, bool isWindow);
// Start of a script's GUI: a Layout event gets fresh top-level and windows
// groups, other events reuse those of the last Layout event.
void GUILayoutUtilityBegin(int32_t instanceID);
// The same for a window's function; style (a VorlaEngine.GUIStyle) may be
// null for GUIStyle.none, options (GUILayoutOption[]) may be null.
void GUILayoutUtilityBeginWindow(int32_t windowID, DravikObject* style, DravikArray* options);
// End of a Layout event: measures the current tree into the screen (or a
// window's rectangle), then the free-floating windows.
void GUILayoutUtilityLayout();
// As Layout, the top level taking the whole screen whatever its maximum.
void GUILayoutUtilityLayoutFromEditorWindow();
// Raises an invalid-cast exception for an entry of f that is not a group.
void GUILayoutUtilityLayoutFreeGroup(GUILayoutGroupScript* f);
void GUILayoutUtilityLayoutSingleGroup(GUILayoutGroupScript* g);
// The style of space entries, made on first use.
GUIStyleScript* GUILayoutUtilitySpaceStyle();

GUILayoutOptionScript* GUILayoutWidth(float width);
GUILayoutOptionScript* GUILayoutHeight(float height);

// Nearest integer, halves to the even one.
float GUILayoutRound(float value);
} // namespace VorlaEngineScripts
