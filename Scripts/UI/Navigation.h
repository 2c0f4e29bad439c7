#pragma once
// Navigation: how a selectable finds its neighbour for a move: never, by an
// automatic search along one or both axes, or to explicit targets. A stored
// value record. Main thread.

#include "Scripts/Engine/ObjectScripts.h"

#include <cstdint>

namespace UIScripts
{
struct SelectableScript;

// Horizontal and Vertical are bits; Automatic allows both.
enum NavigationMode : int32_t
{
    kNavigationNone = 0,
    kNavigationHorizontal = 1,
    kNavigationVertical = 2,
    kNavigationAutomatic = 3,
    kNavigationExplicit = 4,
};

struct NavigationScript
{
    int32_t m_Mode;
    SelectableScript* m_SelectOnUp;
    SelectableScript* m_SelectOnDown;
    SelectableScript* m_SelectOnLeft;
    SelectableScript* m_SelectOnRight;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Navigation";
};
static_assert(offsetof(NavigationScript, m_SelectOnUp) == 8);

NavigationScript DefaultNavigation();
// Modes equal and the targets by engine-object equality.
bool NavigationEquals(const NavigationScript& a, const NavigationScript& b);
bool SetStruct(NavigationScript& current, const NavigationScript& value);
} // namespace UIScripts
