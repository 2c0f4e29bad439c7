#pragma once
// The grid group: children in cells of one size, filling rows or columns
// from a chosen corner, with an optional fixed number of columns or rows.
// Widths are set in the horizontal control step, every position in the
// vertical one. Main thread.

#include "Scripts/UI/Layout/LayoutGroup.h"

namespace UIScripts
{
struct GridLayoutGroupScript
{
    LayoutGroupScript base;
    int32_t m_StartCorner;   // 0 upper left, 1 upper right, 2 lower left, 3 lower right
    int32_t m_StartAxis;     // 0 horizontal, 1 vertical
    VorlaEngineScripts::Vector2Script m_CellSize;
    VorlaEngineScripts::Vector2Script m_Spacing;
    int32_t m_Constraint;        // 0 flexible, 1 fixed column count, 2 fixed row count
    int32_t m_ConstraintCount;   // the property keeps it at least 1; stored data may not
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.GridLayoutGroup";
};

std::span<const DravikClassDefinition> GetGridLayoutGroupScriptClasses();
} // namespace UIScripts
