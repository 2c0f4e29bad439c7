#pragma once
// The set of active clippers, run once per rebuild pass after layout and
// before the graphics (ClipperRegistry), and the clip-rectangle arithmetic of
// nested rectangular masks (Clipping). Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/UI/Utility/IndexedSet.h"

#include <span>

namespace UIScripts
{
struct ClipperRegistryScript
{
    DravikObject header;
    IndexedSetScript* m_Clippers;   // IndexedSet<IClipper>
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.ClipperRegistry";
};

// Made with an empty set on first use.
ClipperRegistryScript* ClipperRegistryInstance();
// Null is ignored; a registered clipper stays once.
void ClipperRegistryRegister(DravikObject* clipper);
void ClipperRegistryUnregister(DravikObject* clipper);
// PerformClipping of every clipper in set order, the count read at each step.
void ClipperRegistryCull(ClipperRegistryScript* registry);

// Both rectangles' overlap; touching ones give zero width or height, apart
// ones (0, 0, 0, 0).
VorlaEngineScripts::RectScript ClippingRectIntersect(VorlaEngineScripts::RectScript a, VorlaEngineScripts::RectScript b);
// The overlap of the masks' canvas rectangles in order; empty or without
// area: not valid and (0, 0, 0, 0).
VorlaEngineScripts::RectScript ClippingFindCullAndClipRect(std::span<const VorlaEngineScripts::RectScript> canvasRects, bool& valid);
} // namespace UIScripts
