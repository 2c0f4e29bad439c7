/*
 * Lays out children in a grid of equal cells, with a fixed column count, a fixed row count or as
 * many as fit. The four layout methods depend on their order: CalculateHorizontal gathers the
 * children that the others count, and CalculateVertical may need the final width. SetHorizontal
 * then gives the children their anchors and size, and SetVertical places them on both axes.
 * Property setters go through the layout group's shared helper, and the tables at the end describe
 * the class to the managed runtime.
 */
#include "Scripts/UI/Layout/GridLayoutGroup.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;
using Grid = GridLayoutGroupScript;

// Stored scenes may hold a count of 0 or less, which the setter never lets
// through; the steps divide by it, so they read at least 1.
int32_t ConstraintCount(Grid* self)
{
    return std::max(1, self->m_ConstraintCount);
}

// Rounds up before the cast, which alone would cut towards zero: 2.33 gives 3, and -0.001 gives 0.
int32_t CeilToInt(float value)
{
    return static_cast<int32_t>(std::ceil(value));
}

// How many cells of the axis fit in the size; unbounded for a zero or negative pitch.
int32_t CellsThatFit(float size, float padding, float cell, float spacing)
{
    const float pitch = cell + spacing;
    if (pitch <= 0.0f)
        return INT_MAX;
    // A row of cells has one gap fewer than it has cells, so one spacing is added before dividing.
    // For size 320, cell 100 and spacing 10 without padding, 330.001 / 110 gives 3. The 0.001
    // keeps an exact fit from being lost to float rounding.
    const float fit = std::floor((size - padding + spacing + 0.001f) / pitch);
    // Converting a float too large for int32_t is undefined, so such a result becomes INT_MAX
    // first. The negated comparison also catches NaN, which fails every less-than test.
    if (!(fit < static_cast<float>(INT_MAX)))
        return INT_MAX;
    // A rect too small for even one cell still counts as one, because callers divide by the
    // result.
    return std::max(1, static_cast<int32_t>(fit));
}

void Construct(Grid* self)
{
    // The base is set up first, then the grid's own defaults. Fields not named here keep what they
    // already hold.
    LayoutGroupConstruct(&self->base);
    self->m_CellSize = {100.0f, 100.0f};
    self->m_ConstraintCount = 2;
}

// Reports the minimum and preferred width. It must run before the other layout steps because it is
// the one that gathers the children.
void CalculateHorizontal(Grid* self)
{
    LayoutGroupGatherChildren(&self->base);
    const int32_t n = LayoutGroupChildCount(&self->base);
    int32_t minColumns;
    int32_t preferredColumns;
    if (self->m_Constraint == 1)
    {
        minColumns = preferredColumns = ConstraintCount(self);
    }
    else if (self->m_Constraint == 2)
    {
        // Rounds up to enough columns for the fixed number of rows: 7 children in 3 rows need 3
        // columns. Subtracting 0.001 keeps a quotient just above a whole number from adding an
        // empty column.
        minColumns = preferredColumns = CeilToInt(static_cast<float>(n) / static_cast<float>(ConstraintCount(self)) - 0.001f);
    }
    else
    {
        // With no constraint the grid can shrink to one column but prefers a roughly square shape:
        // 10 children ask for 4 columns.
        minColumns = 1;
        preferredColumns = CeilToInt(std::sqrt(static_cast<float>(n)));
    }
    const float padding = LayoutGroupPaddingOnAxis(&self->base, 0);
    const float pitch = self->m_CellSize.x + self->m_Spacing.x;
    // Each column brings one spacing, and the one after the last column is taken off again. Three
    // columns of 100 with spacing 10 need 3 * 110 - 10 = 320 plus padding.
    LayoutGroupSetLayoutInputForAxis(&self->base, padding + pitch * static_cast<float>(minColumns) - self->m_Spacing.x,
                                     padding + pitch * static_cast<float>(preferredColumns) - self->m_Spacing.x, -1.0f, 0);
}

// Reports one height as both minimum and preferred, using the children that CalculateHorizontal
// gathered.
void CalculateVertical(Grid* self)
{
    const int32_t n = LayoutGroupChildCount(&self->base);
    int32_t rows;
    if (self->m_Constraint == 1)
    {
        rows = CeilToInt(static_cast<float>(n) / static_cast<float>(ConstraintCount(self)) - 0.001f);
    }
    else if (self->m_Constraint == 2)
    {
        rows = ConstraintCount(self);
    }
    else
    {
        // Without a constraint the row count follows from how many columns fit, so the rect's
        // width must be settled before this runs. At a width that fits 3 columns, 7 children need
        // 3 rows.
        const float width = RectSize(LayoutGroupRect(&self->base), 0);
        const int32_t columns = CellsThatFit(width, LayoutGroupPaddingOnAxis(&self->base, 0), self->m_CellSize.x, self->m_Spacing.x);
        rows = CeilToInt(static_cast<float>(n) / static_cast<float>(columns));
    }
    const float total = LayoutGroupPaddingOnAxis(&self->base, 1) + (self->m_CellSize.y + self->m_Spacing.y) * static_cast<float>(rows) -
                        self->m_Spacing.y;
    LayoutGroupSetLayoutInputForAxis(&self->base, total, total, -1.0f, 1);
}

// Does different work per axis: axis 0 only sizes the children, and axis 1 places them both ways.
void SetCellsAlongAxis(Grid* self, int32_t axis)
{
    LayoutGroupScript* group = &self->base;
    const int32_t n = LayoutGroupChildCount(group);
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransformScript* child = LayoutGroupChild(group, i);
            if (child == nullptr)
                continue;
            // Both anchors go to the same point, so the size delta below is the child's actual
            // size and does not stretch with the parent.
            RectSetAnchorMin(child, {0.0f, 1.0f});
            RectSetAnchorMax(child, {0.0f, 1.0f});
            RectSetSizeDelta(child, self->m_CellSize);
        }
        // Positions wait for the vertical pass because the cell counts may depend on the rect's
        // height as well as its width.
        return;
    }
    // With no children the upper bounds of the clamps below would be 0, under their lower bound of
    // 1, which std::clamp does not allow.
    if (n == 0)
        return;
    const RectScript rect = RectOfTransform(LayoutGroupRect(group));
    int32_t countX;
    int32_t countY;
    if (self->m_Constraint == 1)
    {
        countX = ConstraintCount(self);
        countY = CeilToInt(static_cast<float>(n) / static_cast<float>(countX) - 0.001f);
    }
    else if (self->m_Constraint == 2)
    {
        countY = ConstraintCount(self);
        countX = CeilToInt(static_cast<float>(n) / static_cast<float>(countY) - 0.001f);
    }
    else
    {
        countX = CellsThatFit(rect.m_Width, LayoutGroupPaddingOnAxis(group, 0), self->m_CellSize.x, self->m_Spacing.x);
        countY = CellsThatFit(rect.m_Height, LayoutGroupPaddingOnAxis(group, 1), self->m_CellSize.y, self->m_Spacing.y);
    }
    // A derived count can round down to 0: one child with a constraint count of 2000 gives 0.0005
    // - 0.001, which rounds up to 0. The counts are used as divisors below, so they are raised to
    // 1.
    countX = std::max(countX, 1);
    countY = std::max(countY, 1);
    // Splits the corner into two flags: the remainder means right and the quotient means lower.
    // LowerRight is 3 and sets both.
    const int32_t cornerX = self->m_StartCorner % 2;
    const int32_t cornerY = self->m_StartCorner / 2;
    int32_t perLine;
    int32_t actualX;
    int32_t actualY;
    if (self->m_StartAxis == 0)
    {
        // perLine is the number of cells filled before moving to the next line. The actual counts
        // cover only the cells in use, so 2 children with room for 5 columns are aligned as a
        // block 2 wide. This also brings an INT_MAX count down to a usable size.
        perLine = countX;
        actualX = std::clamp(countX, 1, n);
        actualY = std::clamp(countY, 1, CeilToInt(static_cast<float>(n) / static_cast<float>(perLine)));
    }
    else
    {
        perLine = countY;
        actualY = std::clamp(countY, 1, n);
        actualX = std::clamp(countX, 1, CeilToInt(static_cast<float>(n) / static_cast<float>(perLine)));
    }
    const Vector2Script cell = self->m_CellSize;
    const Vector2Script spacing = self->m_Spacing;
    const float requiredX = static_cast<float>(actualX) * cell.x + static_cast<float>(actualX - 1) * spacing.x;
    const float requiredY = static_cast<float>(actualY) * cell.y + static_cast<float>(actualY - 1) * spacing.y;
    // The offset is worked out from the space the used cells need, not from the whole grid that
    // could fit.
    const float startX = LayoutGroupGetStartOffset(group, 0, requiredX);
    const float startY = LayoutGroupGetStartOffset(group, 1, requiredY);
    for (int32_t i = 0; i < n; ++i)
    {
        // With 3 cells per line along the horizontal axis, child 5 lands at x = 2, y = 1. The
        // vertical start axis swaps the roles of remainder and quotient.
        int32_t x = self->m_StartAxis == 0 ? i % perLine : i / perLine;
        int32_t y = self->m_StartAxis == 0 ? i / perLine : i % perLine;
        // Mirrors the column within the used columns, so with 3 in use, column 2 becomes 0. Using
        // the number that could fit would push the children out of the aligned block.
        if (cornerX == 1)
            x = actualX - 1 - x;
        if (cornerY == 1)
            y = actualY - 1 - y;
        RectTransformScript* child = LayoutGroupChild(group, i);
        LayoutGroupSetChildAlongAxisSized(child, 0, startX + (cell.x + spacing.x) * static_cast<float>(x), cell.x);
        LayoutGroupSetChildAlongAxisSized(child, 1, startY + (cell.y + spacing.y) * static_cast<float>(y), cell.y);
    }
}

void SetHorizontal(Grid* self)
{
    SetCellsAlongAxis(self, 0);
}

void SetVertical(Grid* self)
{
    SetCellsAlongAxis(self, 1);
}

template<auto Field>
auto Get(Grid* self)
{
    return self->*Field;
}

// Hands the field and the new value to the layout group's helper instead of assigning directly, so
// grid properties change by the same route as the group's own.
template<auto Field, class T>
void Set(Grid* self, T value)
{
    LayoutGroupSetProperty(&self->base, self->*Field, value);
}

// Raises 0 or a negative count to 1 before it is stored.
void SetConstraintCount(Grid* self, int32_t value)
{
    LayoutGroupSetProperty(&self->base, self->m_ConstraintCount, std::max(1, value));
}

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;
// One attribute list serves all six fields, since none of them has a tooltip.
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};

const DravikFieldDefinition kFields[] = {
    {"m_StartCorner", "VorlaEngine.UI.GridLayoutGroup/Corner", offsetof(Grid, m_StartCorner), kDravikFieldFamily, kStored},
    {"m_StartAxis", "VorlaEngine.UI.GridLayoutGroup/Axis", offsetof(Grid, m_StartAxis), kDravikFieldFamily, kStored},
    {"m_CellSize", "VorlaEngine.Vector2", offsetof(Grid, m_CellSize), kDravikFieldFamily, kStored},
    {"m_Spacing", "VorlaEngine.Vector2", offsetof(Grid, m_Spacing), kDravikFieldFamily, kStored},
    {"m_Constraint", "VorlaEngine.UI.GridLayoutGroup/Constraint", offsetof(Grid, m_Constraint), kDravikFieldFamily, kStored},
    {"m_ConstraintCount", "System.Int32", offsetof(Grid, m_ConstraintCount), kDravikFieldFamily, kStored},
};

// Expands to two table rows, a getter and a setter. The last row has no trailing comma, so the
// place of use supplies it.
#define VORLA_GRID_PROPERTY(name, type, Type, field)                                                 \
    {"get_" name, type, "", kAccessor, DravikInstanceThunkFor<&Get<&Grid::field>>},                  \
    {                                                                                                \
        "set_" name, "System.Void", type, kAccessor, DravikInstanceThunkFor<&Set<&Grid::field, Type>> \
    }
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    VORLA_GRID_PROPERTY("startCorner", "VorlaEngine.UI.GridLayoutGroup/Corner", int32_t, m_StartCorner),
    VORLA_GRID_PROPERTY("startAxis", "VorlaEngine.UI.GridLayoutGroup/Axis", int32_t, m_StartAxis),
    VORLA_GRID_PROPERTY("cellSize", "VorlaEngine.Vector2", Vector2Script, m_CellSize),
    VORLA_GRID_PROPERTY("spacing", "VorlaEngine.Vector2", Vector2Script, m_Spacing),
    VORLA_GRID_PROPERTY("constraint", "VorlaEngine.UI.GridLayoutGroup/Constraint", int32_t, m_Constraint),
    {"get_constraintCount", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&Get<&Grid::m_ConstraintCount>>},
    {"set_constraintCount", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetConstraintCount>},
    {"CalculateLayoutInputHorizontal", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&CalculateHorizontal>},
    {"CalculateLayoutInputVertical", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&CalculateVertical>},
    {"SetLayoutHorizontal", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetHorizontal>},
    {"SetLayoutVertical", "System.Void", "", kPublicOverride, DravikInstanceThunkFor<&SetVertical>},
};
#undef VORLA_GRID_PROPERTY

// The order matters: SetCellsAlongAxis reads right from the remainder by 2 and lower from the
// quotient, so these values cannot be rearranged freely.
const DravikFieldDefinition kCornerFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Corner", "UpperLeft", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Corner", "UpperRight", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Corner", "LowerLeft", 2),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Corner", "LowerRight", 3),
};
// Horizontal fills a row before starting the next; Vertical fills a column first.
const DravikFieldDefinition kAxisFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Axis", "Horizontal", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Axis", "Vertical", 1),
};
// The calculation and placement steps test for 1 and 2 and treat any other value as Flexible.
const DravikFieldDefinition kConstraintFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Constraint", "Flexible", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Constraint", "FixedColumnCount", 1),
    VORLA_ENUM_MEMBER("VorlaEngine.UI.GridLayoutGroup/Constraint", "FixedRowCount", 2),
};
constexpr uint32_t kNestedEnum = kDravikClassNestedPublic | kDravikClassSealed;

constexpr char kMenu[] = "Layout/Grid Layout Group";
const DravikAttributeDefinition kAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 152>}};

// The group's entry carries the native struct's size. The three enums are nested in it and stored
// as System.Int32, which is why the native fields are int32_t.
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "GridLayoutGroup", "VorlaEngine.UI.LayoutGroup", kDravikClassPublic, sizeof(Grid), kFields, kMethods, kAttributes},
    {kUINamespace, "Corner", "System.Enum", kNestedEnum, 0, kCornerFields, {}, {}, {}, "VorlaEngine.UI.GridLayoutGroup", 0, "System.Int32"},
    {kUINamespace, "Axis", "System.Enum", kNestedEnum, 0, kAxisFields, {}, {}, {}, "VorlaEngine.UI.GridLayoutGroup", 0, "System.Int32"},
    {kUINamespace, "Constraint", "System.Enum", kNestedEnum, 0, kConstraintFields, {}, {}, {}, "VorlaEngine.UI.GridLayoutGroup", 0,
     "System.Int32"},
};
} // namespace

std::span<const DravikClassDefinition> GetGridLayoutGroupScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
